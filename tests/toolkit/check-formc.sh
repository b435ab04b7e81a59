#!/bin/sh
# The form compiler as the build runs it: a description that reads becomes its form image; one
# that does not stops with the file and the line, and leaves no image, not even an earlier one.
set -eu
formc=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

printf "object A: TA\n  Caption = 'x'\nend\n" > "$dir/good.form"
"$formc" "$dir/good.form" "$dir/good.sfi"
[ "$(head -c 4 "$dir/good.sfi")" = SFI1 ] || { echo "good.sfi is no form image"; exit 1; }

printf 'object A: TA\n  Widht = 1\nend\n' > "$dir/bad.form"
echo "an earlier image" > "$dir/bad.sfi"
if "$formc" "$dir/bad.form" "$dir/bad.sfi" 2> "$dir/error"; then
    echo "a description with an unknown property was accepted"
    exit 1
fi
grep -qxF "$dir/bad.form(2): unknown property Widht of A" "$dir/error" || { cat "$dir/error"; exit 1; }
[ ! -e "$dir/bad.sfi" ] || { echo "bad.sfi was left behind"; exit 1; }
echo "ok"
