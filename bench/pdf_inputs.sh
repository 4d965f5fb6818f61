# Sourced by the bench scripts that run over PDF files: pdf_inputs fills the
# array FILES from the array INPUTS, each folder giving its *.pdf files
# (searched down, case-insensitive, in name order) and each file itself.
pdf_inputs() {
    FILES=()
    local input f
    for input in "${INPUTS[@]}"; do
        if [ -d "$input" ]; then
            while IFS= read -r -d '' f; do FILES+=("$f"); done \
                < <(find "$input" -type f -iname '*.pdf' -print0 | sort -z)
        else
            FILES+=("$input")
        fi
    done
}
