#!/usr/bin/env bash
# make-dist.sh with a throwaway CA and code-signing certificate made here: the signature
# verifies against that CA and no other, a flipped byte breaks it, removing it gives back the
# unsigned build byte for byte, SHA256SUMS lists the signed files, the password appears in no
# output, and a wrong password or an unverifiable signature leaves no release files.
#   check-signing.sh SOURCE_DIR BUILD_DIR WORK_DIR stand-ins|game-data UNSIGNED_EXE
set -euo pipefail
src="$1" build="$2" work="$3" kind="$4" unsigned="$5"
preset="$(basename "$build")"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" && cd "$work"
umask 077
ca() {  # ca NAME: a self-signed CA in NAME.pem, NAME.key
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 2 \
    -subj "/CN=$1" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
ca throwaway-ca
ca other-ca
openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr \
  -subj "/CN=Throwaway Publisher" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >ext.cnf
openssl x509 -req -in signer.csr -CA throwaway-ca.pem -CAkey throwaway-ca.key -CAcreateserial \
  -days 2 -extfile ext.cnf -out signer.pem 2>/dev/null
password="pw-$(openssl rand -hex 12)"
printf '%s' "$password" >password
printf 'wrong-%s' "$password" >wrong-password
openssl pkcs12 -export -in signer.pem -inkey signer.key -out signer.p12 -passout file:password

demo=()
[ "$kind" = game-data ] || demo=(--demo)
dist() {  # dist PASSWORD_FILE CA: make-dist.sh into work/dist, output in work/log
  SETUP_SIGN_PKCS12="$work/signer.p12" SETUP_SIGN_PASSWORD_FILE="$work/$1" \
    SETUP_SIGN_CA="$work/$2" \
    "$src/scripts/make-dist.sh" "${demo[@]}" --out "$work/dist" "$build" >"$work/log" 2>&1
}

# A wrong password, and a CA that did not issue the certificate: no release files either way.
for c in "wrong-password throwaway-ca.pem" "password other-ca.pem"; do
  status=0
  dist $c || status=$?
  [ "$status" -ne 0 ] || fail "make-dist.sh succeeded with $c"
  [ ! -e dist ] || fail "a failed signing ($c) left $(find dist -type f)"
  ! grep -qF "$password" log || fail "the password is in the output"
done

status=0
dist password throwaway-ca.pem || status=$?
cat log
[ "$status" -eq 0 ] || { fail "make-dist.sh exit status $status"; exit 1; }
! grep -qF "$password" log || fail "the password is in the output"
exe="$(cd dist && find . -name '*.exe' | sed 's|^\./||')"
[ "$(echo "$exe" | wc -l)" -eq 1 ] || fail "expected one executable in dist, found: $exe"
grep -qF "  $exe" dist/SHA256SUMS && (cd dist && sha256sum --quiet -c SHA256SUMS) ||
  fail "SHA256SUMS does not list the signed $exe"

verify() { osslsigncode verify -in "$1" -CAfile "$2" >"$work/verify.log" 2>&1; }
verify "dist/$exe" throwaway-ca.pem || { cat verify.log; fail "$exe does not verify"; }
grep -q "Message digest algorithm *: SHA256" verify.log || fail "the digest is not SHA-256"
! verify "dist/$exe" other-ca.pem || fail "$exe verifies against a CA that did not issue it"

cp "dist/$exe" flipped.exe
# A byte of the code, well inside the part the signature covers, inverted.
byte=$(od -An -tu1 -j4096 -N1 flipped.exe)
printf "$(printf '\\%03o' $((byte ^ 255)))" | dd of=flipped.exe bs=1 seek=4096 conv=notrunc 2>/dev/null
cmp -s flipped.exe "dist/$exe" && fail "the byte did not change"
! verify flipped.exe throwaway-ca.pem || fail "a flipped byte still verifies"

osslsigncode remove-signature -in "dist/$exe" -out removed.exe >/dev/null
cmp removed.exe "$unsigned" || fail "without its signature $exe differs from the unsigned build"
cmp -s "dist/$exe" "$unsigned" && fail "$exe is the unsigned file"

[ "$failures" -eq 0 ] && echo "release_signing: ok"
exit $((failures > 0))
