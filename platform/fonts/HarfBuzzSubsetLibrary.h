// The HarfBuzz subsetter, opened the first time a font is prepared or
// subset: it brings HarfBuzz, GLib and more with it, and most programs never
// subset a font. The face, blob and set functions live in libharfbuzz,
// which the subsetter depends on: they are found through its handle.
//
// Callers write vhb::hb_subset_or_fail(...) where they would write
// hb_subset_or_fail(...) (platform/modules/LibraryTable.h).
//
// Without the library every entry does nothing and answers null or zero: no
// face or subset can be made, and fonts fail as fonts the subsetter refuses.
#pragma once

#include <hb-subset.h>
#include <hb.h>

#include "platform/modules/LibraryTable.h"

namespace velmo {

// Every function of the library that the font packager calls.
#define VPL_HARFBUZZ_SUBSET_FUNCTIONS(X) \
    X(hb_blob_create_or_fail)            \
    X(hb_blob_destroy)                   \
    X(hb_blob_get_data)                  \
    X(hb_face_builder_add_table)         \
    X(hb_face_create)                    \
    X(hb_face_destroy)                   \
    X(hb_face_reference_blob)            \
    X(hb_set_add)                        \
    X(hb_subset_input_create_or_fail)    \
    X(hb_subset_input_destroy)           \
    X(hb_subset_input_glyph_set)         \
    X(hb_subset_input_set)               \
    X(hb_subset_input_set_flags)         \
    X(hb_subset_or_fail)

// THarfBuzzSubsetApi, HarfBuzzSubsetApi() (null without the library) and
// vhb::Name for each entry (platform/modules/LibraryTable.h).
VPL_LIBRARY_TABLE(VPL_HARFBUZZ_SUBSET_FUNCTIONS, THarfBuzzSubsetApi, HarfBuzzSubsetApi, vhb,
                  kHarfBuzzSubsetLibrary, TMissingAsZero)

}  // namespace velmo
