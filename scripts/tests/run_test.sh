#!/usr/bin/env bash
# scripts/run called from a folder outside the checkout: the editor must start in that folder,
# with the command line as given, so that a relative FILE is the caller's and the Open ROM dialog
# starts there; and the build must make varnook-text too. The script runs unchanged from a
# checkout of its own, where scripts/setup, cmake and the built editor are stand-ins that record
# how they were called; the editor's stand-in also opens the FILE it is given, as the editor would.
set -euo pipefail

source=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
checkout=$scratch/checkout
mkdir -p "$checkout/scripts" "$checkout/build/run/app" "$scratch/bin" "$scratch/roms"
cp "$source/scripts/run" "$checkout/scripts/run"

cat >"$checkout/scripts/setup" <<'EOF'
#!/usr/bin/env bash
echo "setup" >>"$CALLS"
EOF
# Of cmake's calls only the build's matter here: what it builds, and in which checkout.
cat >"$scratch/bin/cmake" <<'EOF'
#!/usr/bin/env bash
[ "$1" != --build ] || echo "cmake in $PWD: $*" >>"$CALLS"
EOF
cat >"$checkout/build/run/app/varnook" <<'EOF'
#!/usr/bin/env bash
echo "varnook in $PWD with [$*]" >>"$CALLS"
[ $# -eq 0 ] || head -c 4 -- "$1" >>"$CALLS"
EOF
chmod +x "$checkout/scripts/setup" "$scratch/bin/cmake" "$checkout/build/run/app/varnook"
printf 'ROM1' >"$scratch/roms/my game.sfc"

failures=0
# check NAME DISPLAY STATUS EXPECTED_CALLS ARGS...: runs scripts/run from the folder of ROM images.
check() {
    local name=$1 display=$2 expected_status=$3 expected=$4
    shift 4
    : >"$scratch/calls"
    local status=0
    (cd "$scratch/roms" && PATH="$scratch/bin:$PATH" CALLS="$scratch/calls" DISPLAY=$display \
        WAYLAND_DISPLAY='' "$checkout/scripts/run" "$@") >"$scratch/out" 2>&1 || status=$?
    if [ "$status" -ne "$expected_status" ] || [ "$(cat "$scratch/calls")" != "$expected" ]; then
        echo "FAIL: $name: exit status $status (expected $expected_status), calls:" >&2
        cat "$scratch/calls" >&2
        echo "expected:"$'\n'"$expected"$'\n'"output:" >&2
        cat "$scratch/out" >&2
        failures=$((failures + 1))
    fi
}

built="setup
cmake in $checkout: --build build/run --target varnook varnook-text -j $(nproc)"

check "a relative file is the caller's" :1 0 "$built
varnook in $scratch/roms with [my game.sfc]
ROM1" "my game.sfc"
check "with no file the editor starts in the caller's folder" :1 0 "$built
varnook in $scratch/roms with []"
check "with no display nothing is built" "" 1 ""

[ "$failures" -eq 0 ] || exit 1
echo "scripts/run: every case passed"
