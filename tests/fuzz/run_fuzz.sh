#!/bin/sh
# The libFuzzer targets of tests/fuzz: built with clang in a CMake tree of
# their own (OUT_DIR/clang, so the gcc libraries are never linked in) and run.
# These are the long runs made before an issue is resolved (README); CTest
# only replays each target's seeds and kept inputs in the ordinary build.
# Exit 77 when clang is not installed.
#
# Usage:
#   run_fuzz.sh build SOURCE_DIR OUT_DIR
#   run_fuzz.sh run SOURCE_DIR OUT_DIR NAME [libFuzzer options...]
#
# A run starts from a working corpus OUT_DIR/corpus/NAME (new inputs go
# there), the committed seeds tests/fuzz/seeds/NAME and the kept regression
# inputs tests/data/fuzz/NAME; the PDF targets also start from the smallest
# files of the PDF corpus, and the skin targets from our own skin as the
# tree's build made it, copied into the working corpus.
# Environment: FUZZ_SECONDS (run time, default 600), FUZZ_TIMEOUT (a single
# input's limit, default 10 s), FUZZ_JOBS (build jobs, default: all cores),
# FUZZ_OPT (optimization of the tree, default -O1; -O0 compiles a third
# faster, for short runs), FUZZ_KEEP_CORPUS, CORPUS_DIR (default:
# ../shared/corpus beside the sources, else /work/shared/corpus).
set -eu
MODE=$1
SRC=$(cd "$2" && pwd)
OUT=$3
BUILD="$OUT/clang"

if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
    echo "clang is not installed: fuzz targets skipped"
    exit 77
fi

# Builds the one fuzz executable and its per-target links.
build() {
    mkdir -p "$OUT"
    # One build at a time, however many tests start together.
    exec 9>"$OUT/build.lock"
    if command -v flock >/dev/null 2>&1; then flock 9; fi
    export CCACHE_BASEDIR="$SRC" CCACHE_NOHASHDIR=1
    LAUNCHER=""
    if command -v ccache >/dev/null 2>&1; then
        LAUNCHER="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
    fi
    # lld links the instrumented executable in half the time of ld.bfd.
    if command -v ld.lld >/dev/null 2>&1; then
        LAUNCHER="$LAUNCHER -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld"
    fi
    # A tree configured with any other compiler is made anew.
    if [ -f "$BUILD/CMakeCache.txt" ] &&
        ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' "$BUILD/CMakeCache.txt"; then
        rm -rf "$BUILD"
    fi
    OPT=${FUZZ_OPT:--O1}
    # A tree made before the unity batches, or with another optimization,
    # is configured again.
    if [ ! -f "$BUILD/build.ninja" ] ||
        ! grep -q '^CMAKE_UNITY_BUILD:BOOL=ON' "$BUILD/CMakeCache.txt" ||
        ! grep -q "^CMAKE_CXX_FLAGS_RELWITHDEBINFO:STRING=$OPT -g1\$" "$BUILD/CMakeCache.txt"; then
        # shellcheck disable=SC2086
        CC=clang CXX=clang++ cmake -S "$SRC" -B "$BUILD" -G Ninja \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_C_FLAGS_RELWITHDEBINFO="$OPT -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$OPT -g1" \
            -DVPL_FUZZ=ON -DVPL_TESTS=OFF -DVPL_BENCH=OFF -DVPL_SANITIZE=OFF \
            -DCMAKE_UNITY_BUILD=ON $LAUNCHER >/dev/null
    fi
    cmake --build "$BUILD" --target vpl_fuzz_targets -j "${FUZZ_JOBS:-$(nproc)}"
    # Every archive linked into the executable must come from clang. Checked
    # by the build step; a run only finds the tree up to date.
    if [ "$MODE" = build ]; then
        for LIB in $(find "$BUILD" -name '*.a'); do
            if readelf -p .comment "$LIB" 2>/dev/null | grep -q 'GCC:'; then
                echo "$LIB holds objects built by gcc"
                exit 1
            fi
        done
    fi
    exec 9>&-
}

if [ "$MODE" = build ]; then
    build
    exit 0
fi

[ "$MODE" = run ] || { echo "unknown mode $MODE"; exit 2; }
NAME=$4
shift 4
build
BIN="$BUILD/tests/fuzz/${NAME}_fuzz"
[ -e "$BIN" ] || { echo "no fuzz target $NAME"; exit 2; }
WORK="$OUT/corpus/$NAME"
ARTIFACTS="$OUT/artifacts/$NAME"
# Each run starts again from the seeds, so a run takes the same time however
# often it ran before (FUZZ_KEEP_CORPUS=1 keeps what earlier runs found).
[ "${FUZZ_KEEP_CORPUS:-0}" = 1 ] || rm -rf "$WORK"
mkdir -p "$WORK" "$ARTIFACTS"

case "$NAME" in
document_load | object_parser)
    CORPUS=${CORPUS_DIR:-}
    if [ -z "$CORPUS" ]; then
        CORPUS="$SRC/../shared/corpus"
        [ -d "$CORPUS" ] || CORPUS=/work/shared/corpus
    fi
    if [ -d "$CORPUS" ]; then
        # The 40 smallest PDFs under 32 KiB, named by their checksum.
        find "$CORPUS" -type f -iname '*.pdf' -size -32k -printf '%s %p\n' | sort -n | head -n 40 |
            while read -r _ FILE; do
                cp "$FILE" "$WORK/corpus-$(cksum <"$FILE" | cut -d' ' -f1)"
            done
    fi
    ;;
navigation | annotations | form_load)
    CORPUS=${CORPUS_DIR:-}
    if [ -z "$CORPUS" ]; then
        CORPUS="$SRC/../shared/corpus"
        [ -d "$CORPUS" ] || CORPUS=/work/shared/corpus
    fi
    if [ -d "$CORPUS" ]; then
        # The 40 smallest PDFs under 64 KiB whose text shows what the target
        # reads: outlines, page labels, names or an open action; annotations
        # or embedded files; a form.
        find "$CORPUS" -type f -iname '*.pdf' -size -64k -printf '%s %p\n' | sort -n |
            while read -r _ FILE; do
                case "$NAME" in
                navigation) PATTERN='/Outlines|/PageLabels|/Names|/OpenAction' ;;
                form_load) PATTERN='/AcroForm' ;;
                *) PATTERN='/Annots|/EmbeddedFile' ;;
                esac
                grep -qaE "$PATTERN" "$FILE" && echo "$FILE"
            done | head -n 40 |
            while read -r FILE; do
                cp "$FILE" "$WORK/corpus-$(cksum <"$FILE" | cut -d' ' -f1)"
            done
    fi
    ;;
merge_copy)
    CORPUS=${CORPUS_DIR:-}
    if [ -z "$CORPUS" ]; then
        CORPUS="$SRC/../shared/corpus"
        [ -d "$CORPUS" ] || CORPUS=/work/shared/corpus
    fi
    if [ -d "$CORPUS" ]; then
        # Inputs of two documents, the second after the first: pairs of
        # small files with page trees of their own making, forms, outlines
        # and links, rotations and crop boxes, object streams and
        # encryption; then the 24 smallest PDFs under 16 KiB, paired in turn.
        {
            printf '%s\n' qpdf/11-pages.pdf qpdf/2pages.pdf \
                qpdf/minimal-rotated.pdf qpdf/inherited-rotate.pdf \
                pdfjs/acroform_calculation_order.pdf pdfjs/checkbox_no_appearance.pdf \
                qpdf/dr-with-indirect-item-out.pdf qpdf/field-resource-conflict.pdf \
                pdfjs/outline_goto_action.pdf pdfjs/bug766086.pdf \
                pdfjs/issue6081.pdf pdfjs/issue7115.pdf \
                qpdf/minimal-1.pdf qpdf/issue-179.pdf \
                qpdf/direct-pages.pdf qpdf/deep-duplicate-pages.pdf \
                qpdf/pages-is-page.pdf qpdf/no-pages-types.pdf \
                qpdf/invalid-id-xref.pdf qpdf/enc2.pdf |
                while read -r FILE; do echo "$CORPUS/$FILE"; done
            find "$CORPUS" -type f -iname '*.pdf' -size -16k -printf '%s %p\n' | sort -n |
                head -n 24 | cut -d' ' -f2-
        } | while read -r FIRST && read -r SECOND; do
            [ -f "$FIRST" ] && [ -f "$SECOND" ] || continue
            cat "$FIRST" "$SECOND" >"$WORK/corpus-$(cat "$FIRST" "$SECOND" | cksum | cut -d' ' -f1)"
        done
    fi
    ;;
skin_archive | skin_ini)
    # Our own skin, as this tree's build drew and packed it: the archive,
    # and its INI text.
    SKIN="$BUILD/ownskin"
    FILE="$SKIN/ownskin.skn"
    if [ "$NAME" = skin_ini ]; then FILE="$SKIN/ownskin.ini"; fi
    if [ -f "$FILE" ]; then cp "$FILE" "$WORK/ownskin"; fi
    ;;
esac

# Ten minutes a target by default, each input within 10 s. A crash exits 1
# (libFuzzer's own code for it, 77, reads as a skip to a test runner).
set -- -max_total_time="${FUZZ_SECONDS:-600}" -rss_limit_mb=2048 -malloc_limit_mb=1024 \
    -timeout="${FUZZ_TIMEOUT:-10}" -error_exitcode=1 \
    -print_final_stats=1 -artifact_prefix="$ARTIFACTS/" "$@" "$WORK"
for DIR in "$SRC/tests/fuzz/seeds/$NAME" "$SRC/tests/data/fuzz/$NAME"; do
    if [ -d "$DIR" ]; then set -- "$@" "$DIR"; fi
done
exec "$BIN" "$@"
