#!/usr/bin/env bash
# scripts/setup against stand-ins for dpkg-query, apt-get and id on the PATH: dpkg-query answers
# from a table of package states, apt-get records each call and answers as the case says. The
# script itself runs unchanged, from a checkout of its own with a package list of the test's.
set -euo pipefail

source=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/checkout/scripts" "$scratch/bin"
cp "$source/scripts/setup" "$scratch/checkout/scripts/setup"

cat >"$scratch/bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
# dpkg-query -W -f=FORMAT PACKAGE, answered from the table in $STATES ("package state" lines).
if [ $# -ne 3 ] || [ "$1" != -W ] || [[ $2 != -f=* ]]; then
    echo "dpkg-query stand-in: a call it does not know: $*" >&2
    exit 2
fi
state=$(awk -v package="$3" '$1 == package { print $2 }' "$STATES")
if [ -z "$state" ]; then
    echo "dpkg-query: no packages found matching $3" >&2
    exit 1
fi
format=${2#-f=}
printf "${format//'${db:Status-Status}'/$state}"
EOF

# apt-get update fails as a locked one does while the count in $LOCKED_UPDATES lasts, and as a
# broken network does when $UPDATE_FAILS is set.
cat >"$scratch/bin/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "$*" >>"$CALLS"
if [ "$1" = update ]; then
    left=$(cat "$LOCKED_UPDATES")
    if [ "$left" -gt 0 ]; then
        echo $((left - 1)) >"$LOCKED_UPDATES"
        echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)"
        echo "E: Unable to lock directory /var/lib/apt/lists/"
        exit 100
    fi
    if [ -n "${UPDATE_FAILS:-}" ]; then
        echo "E: Failed to fetch http://deb.example/dists/bookworm/InRelease"
        exit 100
    fi
fi
EOF

cat >"$scratch/bin/id" <<'EOF'
#!/usr/bin/env bash
echo "$UID_IS"
EOF
chmod +x "$scratch/bin/"*

failures=0
fail() {
    echo "FAIL: $case_name: $*" >&2
    failures=$((failures + 1))
}

# check NAME UID LOCKED_UPDATES UPDATE_FAILS STATUS CALLS...: runs scripts/setup over the package
# list below, as user UID, and expects its exit status and apt-get's calls, in order.
check() {
    case_name=$1
    local uid=$2 locked=$3 update_fails=$4 expected_status=$5
    shift 5
    local failed_before=$failures
    : >"$scratch/calls"
    echo "$locked" >"$scratch/locked"
    local status=0
    PATH="$scratch/bin:$PATH" STATES="$scratch/states" CALLS="$scratch/calls" UID_IS=$uid \
        LOCKED_UPDATES="$scratch/locked" UPDATE_FAILS=$update_fails \
        "$scratch/checkout/scripts/setup" >"$scratch/out" 2>&1 || status=$?
    [ "$status" -eq "$expected_status" ] || fail "exit status $status, expected $expected_status"
    local expected=""
    [ $# -eq 0 ] || expected=$(printf '%s\n' "$@")
    [ "$(cat "$scratch/calls")" = "$expected" ] ||
        fail "apt-get was called as"$'\n'"$(cat "$scratch/calls")"$'\n'"instead of"$'\n'"$expected"
    if [ "$failures" -gt "$failed_before" ]; then
        sed 's/^/    /' "$scratch/out" >&2
    fi
}

said() {
    if ! grep -q -F -- "$1" "$scratch/out"; then
        fail "it did not say \"$1\""
        sed 's/^/    /' "$scratch/out" >&2
    fi
}

install="install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600"

# Every state dpkg keeps a package in counts as there or as missing.
printf '%s\n' "ready installed" "waiting triggers-pending" "awaiting triggers-awaited" \
    "broken half-configured" "unpacked unpacked" "removed config-files" >"$scratch/states"
printf '%s\n' "# a comment line" ready waiting "" awaiting >"$scratch/checkout/scripts/packages.txt"
check "installed, triggers-pending and triggers-awaited are there" 0 0 "" 0

printf '%s\n' ready broken waiting absent unpacked removed awaiting \
    >"$scratch/checkout/scripts/packages.txt"
check "only what is missing is installed, waiting for the lock" 0 0 "" 0 \
    "update -q" "$install broken absent unpacked removed"
said "waits up to 10 minutes"

check "locked package lists are waited for" 0 1 "" 0 \
    "update -q" "update -q" "$install broken absent unpacked removed"
said "Waiting for another program to let go of the package lists"
said "It is held by process 4242 (apt-get)"

check "an update that fails otherwise is not tried again" 0 0 1 1 "update -q"
said "Failed to fetch"

check "without root it names the command and installs nothing" 1000 0 "" 1
said "sudo apt-get update && sudo apt-get install -y broken absent unpacked removed"

[ "$failures" -eq 0 ] || exit 1
echo "scripts/setup: every case passed"
