// libcairo, opened the first time something is drawn. Linked, it would be
// loaded with the libraries under it (the X11 client family, libpng, ...)
// into every program that uses the engine, whether it draws a page or only
// reads and writes files.
//
// Callers write vcairo::cairo_fill(Cr) where they would write cairo_fill(Cr)
// (platform/modules/LibraryTable.h).
//
// The renderer that binds a cairo library by path at run time
// (render/LibraryBindings.h) keeps its own table: it binds whatever file the
// caller names, refuses that file as a whole when a name is missing, and
// fills its win32 entries with functions of our own, none of which this
// process-wide table of the system's library could do for it.
//
// Without the library every entry does nothing and answers as for a failed
// object: null pointers, CAIRO_STATUS_NULL_POINTER, CAIRO_FORMAT_INVALID,
// zeros. Drawing code checks the status of what it creates and fails; the
// renderer checks CairoApi() before a page and fails the page at once.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>

#include "platform/modules/LibraryTable.h"

namespace velmo {

// Every function of the library that the engine calls.
#define VPL_CAIRO_FUNCTIONS(X)                    \
    X(cairo_arc)                                  \
    X(cairo_clip)                                 \
    X(cairo_close_path)                           \
    X(cairo_copy_path_flat)                       \
    X(cairo_create)                               \
    X(cairo_curve_to)                             \
    X(cairo_destroy)                              \
    X(cairo_device_to_user)                       \
    X(cairo_fill)                                 \
    X(cairo_format_stride_for_width)              \
    X(cairo_get_source)                           \
    X(cairo_identity_matrix)                      \
    X(cairo_image_surface_create)                 \
    X(cairo_image_surface_create_for_data)        \
    X(cairo_image_surface_create_from_png_stream) \
    X(cairo_image_surface_get_data)               \
    X(cairo_image_surface_get_format)             \
    X(cairo_image_surface_get_height)             \
    X(cairo_image_surface_get_stride)             \
    X(cairo_image_surface_get_width)              \
    X(cairo_line_to)                              \
    X(cairo_matrix_init)                          \
    X(cairo_move_to)                              \
    X(cairo_new_path)                             \
    X(cairo_new_sub_path)                         \
    X(cairo_paint)                                \
    X(cairo_path_destroy)                         \
    X(cairo_pattern_set_filter)                   \
    X(cairo_pdf_surface_create_for_stream)        \
    X(cairo_pdf_surface_set_metadata)             \
    X(cairo_rectangle)                            \
    X(cairo_scale)                                \
    X(cairo_set_antialias)                        \
    X(cairo_set_dash)                             \
    X(cairo_set_fill_rule)                        \
    X(cairo_set_line_cap)                         \
    X(cairo_set_line_join)                        \
    X(cairo_set_line_width)                       \
    X(cairo_set_matrix)                           \
    X(cairo_set_miter_limit)                      \
    X(cairo_set_source_rgba)                      \
    X(cairo_set_source_surface)                   \
    X(cairo_set_tolerance)                        \
    X(cairo_status)                               \
    X(cairo_stroke)                               \
    X(cairo_surface_destroy)                      \
    X(cairo_surface_finish)                       \
    X(cairo_surface_flush)                        \
    X(cairo_surface_mark_dirty)                   \
    X(cairo_surface_show_page)                    \
    X(cairo_surface_status)                       \
    X(cairo_surface_write_to_png_stream)          \
    X(cairo_translate)

namespace vcairo::detail {

// What an entry answers without the library: cairo's own statuses of a
// failed object, else zero.
using TCairoMissing = TMissingAs<cairo_status_t, CAIRO_STATUS_NULL_POINTER,
                                 TMissingAs<cairo_format_t, CAIRO_FORMAT_INVALID>>;

}  // namespace vcairo::detail

// TCairoApi, CairoApi() (null without the library) and vcairo::Name for
// each entry (platform/modules/LibraryTable.h).
VPL_LIBRARY_TABLE(VPL_CAIRO_FUNCTIONS, TCairoApi, CairoApi, vcairo, kCairoLibrary,
                  detail::TCairoMissing)

}  // namespace velmo
