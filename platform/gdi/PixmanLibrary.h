// libpixman, opened the first time a region, a blit or a fill needs it.
// Linked, it would be loaded into every program that uses the engine and
// run its start-up code there (choosing its pixel routines for the
// processor: about 1 MB of memory in each process), though a program that
// only reads and writes files never draws.
//
// Callers write vpixman::pixman_region32_init(R) where they would write
// pixman_region32_init(R) (platform/modules/LibraryTable.h); the header's
// macros (pixman_double_to_fixed and the like) need no library. cairo links
// pixman itself; the two then share the one library.
//
// Without the library nothing that draws can work (every region and bitmap
// operation of the device contexts goes through it, and cairo itself needs
// it): the renderer checks PixmanApi() before a page and fails the page at
// once; a call through the table then answers zero or does nothing.
#pragma once

#include <pixman.h>

#include "platform/modules/LibraryTable.h"

namespace velmo {

// Every function of the library that the engine calls.
#define VPL_PIXMAN_FUNCTIONS(X)            \
    X(pixman_image_composite32)            \
    X(pixman_image_create_bits)            \
    X(pixman_image_create_linear_gradient) \
    X(pixman_image_create_solid_fill)      \
    X(pixman_image_set_destroy_function)   \
    X(pixman_image_set_filter)             \
    X(pixman_image_set_indexed)            \
    X(pixman_image_set_repeat)             \
    X(pixman_image_set_transform)          \
    X(pixman_image_unref)                  \
    X(pixman_region32_clear)               \
    X(pixman_region32_contains_point)      \
    X(pixman_region32_copy)                \
    X(pixman_region32_equal)               \
    X(pixman_region32_extents)             \
    X(pixman_region32_fini)                \
    X(pixman_region32_init)                \
    X(pixman_region32_init_rect)           \
    X(pixman_region32_init_rects)          \
    X(pixman_region32_intersect)           \
    X(pixman_region32_n_rects)             \
    X(pixman_region32_not_empty)           \
    X(pixman_region32_rectangles)          \
    X(pixman_region32_subtract)            \
    X(pixman_region32_translate)           \
    X(pixman_region32_union)               \
    X(pixman_transform_from_pixman_f_transform)

// TPixmanApi, PixmanApi() (null without the library) and vpixman::Name for each entry
// (platform/modules/LibraryTable.h).
VPL_LIBRARY_TABLE(VPL_PIXMAN_FUNCTIONS, TPixmanApi, PixmanApi, vpixman, kPixmanLibrary,
                  TMissingAsZero)

}  // namespace velmo
