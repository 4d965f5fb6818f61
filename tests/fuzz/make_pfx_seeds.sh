#!/bin/sh
# Makes the seeds of the pfx fuzz target with the openssl command: PFX files
# of the common layouts, each after the byte that picks its password
# (0 "secret", 1 empty, 3 "clé"). Usage: make_pfx_seeds.sh OUT_DIR
set -eu
OUT=$1
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$OUT"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$TMP/rsa.key" -out "$TMP/rsa.pem" \
    -days 3650 -subj /CN=Seed 2>/dev/null
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$TMP/ec.key" -out "$TMP/ec.pem" -days 3650 -subj /CN=Other 2>/dev/null
seed() { # NAME PICK PASSWORD openssl-arguments...
    NAME=$1 PICK=$2 PASS=$3
    shift 3
    openssl pkcs12 -export -passout "pass:$PASS" -out "$TMP/$NAME" "$@"
    { printf "\\$(printf '%03o' "$PICK")"; cat "$TMP/$NAME"; } >"$OUT/$NAME"
}
seed default 0 secret -in "$TMP/rsa.pem" -inkey "$TMP/rsa.key"
seed legacy 0 secret -legacy -in "$TMP/rsa.pem" -inkey "$TMP/rsa.key"
seed accent 3 "cl$(printf '\303\251')" -in "$TMP/rsa.pem" -inkey "$TMP/rsa.key"
seed empty 1 "" -in "$TMP/rsa.pem" -inkey "$TMP/rsa.key"
seed certonly 0 secret -nokeys -in "$TMP/rsa.pem"
seed two-certs 0 secret -in "$TMP/rsa.pem" -inkey "$TMP/rsa.key" -certfile "$TMP/ec.pem"
seed ec 0 secret -in "$TMP/ec.pem" -inkey "$TMP/ec.key"
# Without integrity check or encryption, so that mutations reach the bags.
seed plain 0 secret -nomac -keypbe NONE -certpbe NONE -in "$TMP/rsa.pem" -inkey "$TMP/rsa.key"
seed plain-ec 0 secret -nomac -keypbe NONE -certpbe NONE -in "$TMP/ec.pem" -inkey "$TMP/ec.key" \
    -certfile "$TMP/rsa.pem"
seed nomac-legacy 0 secret -nomac -legacy -in "$TMP/rsa.pem" -inkey "$TMP/rsa.key"
