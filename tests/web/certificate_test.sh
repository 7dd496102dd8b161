#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The certificates of bin/web --https (tools/web/certificate), made in a folder of the test's own for addresses it
# gives: the authority vouches for localhost and those addresses only (a certificate it signs for another private
# address fails to verify), the server certificate lives at most 90 days, a second start keeps the authority, and
# changed addresses make a new one and say so. Prints one line; exits 1 with the reason on the first failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "certificate test: FAILED: $*"; exit 1; }
export DECKGUARD_TLS_DIR="$work/tls"
make() { DECKGUARD_ADDRESSES="$1" "$root/tools/web/certificate" 2>"$work/stderr"; }
fingerprint() { openssl x509 -in "$DECKGUARD_TLS_DIR/ca.pem" -noout -fingerprint -sha256; }

covered=$(make "192.168.1.20 10.0.0.7 8.8.8.8 fe80::1" | tr '\n' ' ')
[ "$covered" = "127.0.0.1 192.168.1.20 10.0.0.7 " ] || fail "covers '$covered' (a public or IPv6 address is not for a phone)"
[ ! -s "$work/stderr" ] || fail "the first authority was announced as a new one: $(cat "$work/stderr")"
constraints=$(openssl x509 -in "$DECKGUARD_TLS_DIR/ca.pem" -noout -ext nameConstraints | tr -s ' \n' ' ')
expected="X509v3 Name Constraints: critical Permitted: DNS:localhost IP:127.0.0.1/255.255.255.255 IP:192.168.1.20/255.255.255.255 IP:10.0.0.7/255.255.255.255 "
[ "$constraints" = "$expected" ] || fail "the authority may vouch for:$constraints"
openssl verify -CAfile "$DECKGUARD_TLS_DIR/ca.pem" "$DECKGUARD_TLS_DIR/server.pem" >/dev/null ||
  fail "the server certificate does not verify against the authority"
if openssl x509 -in "$DECKGUARD_TLS_DIR/server.pem" -noout -checkend $((90 * 86400 + 3600)) >/dev/null; then
  fail "the server certificate ends more than 90 days from now"
fi
# What the authority's key could sign for another device on the network does not verify.
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$work/router.key" -out "$work/router.csr" \
  -subj "/CN=router" 2>/dev/null
printf 'subjectAltName=IP:192.168.1.1\n' >"$work/router.ext"
openssl x509 -req -in "$work/router.csr" -CA "$DECKGUARD_TLS_DIR/ca.pem" -CAkey "$DECKGUARD_TLS_DIR/ca.key" \
  -CAcreateserial -days 2 -extfile "$work/router.ext" -out "$work/router.pem" 2>/dev/null
if openssl verify -CAfile "$DECKGUARD_TLS_DIR/ca.pem" "$work/router.pem" >/dev/null 2>&1; then
  fail "a certificate for 192.168.1.1 signed by the authority verifies"
fi

first=$(fingerprint)
make "192.168.1.20 10.0.0.7" >/dev/null
[ "$(fingerprint)" = "$first" ] || fail "a second start with the same addresses made a new authority"
[ ! -s "$work/stderr" ] || fail "a second start said: $(cat "$work/stderr")"
cp "$DECKGUARD_TLS_DIR/ca.pem" "$work/old-ca.pem"
make "192.168.1.21" >/dev/null
[ "$(fingerprint)" != "$first" ] || fail "changed addresses kept the old authority"
grep -q "new local certificate authority" "$work/stderr" || fail "changed addresses made a new authority without a word"
constraints=$(openssl x509 -in "$DECKGUARD_TLS_DIR/ca.pem" -noout -ext nameConstraints | tr -s ' \n' ' ')
case "$constraints" in *192.168.1.20*) fail "the new authority still vouches for the old address" ;; esac
if openssl verify -CAfile "$work/old-ca.pem" "$DECKGUARD_TLS_DIR/server.pem" >/dev/null 2>&1; then
  fail "the new server certificate verifies against the old authority"
fi
echo "certificate test: passed (vouches for localhost and the given addresses only, server certificate within 90 days, a new authority when they change)"
