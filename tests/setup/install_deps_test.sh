#!/usr/bin/env bash
# tools/install-deps.sh against stand-ins: a dpkg-query that answers every
# package it is asked about as installed unless a case gives it another
# status (or none: a package dpkg has never heard of), and an apt-get and a
# sudo that only record how they were called. A package is missing unless
# its status ends in "ok installed", whatever is selected for it.
# Usage: install_deps_test.sh path/to/install-deps.sh
set -uo pipefail
script="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/install_deps_test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"

# Answers like dpkg-query -W -f='${Package} ${Status}\n' NAME...: one line
# per known package, an error line and status 1 for unknown ones.
cat > "$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
status=0
for arg in "$@"; do
  case "$arg" in -*) continue ;; esac
  echo "$arg" >> "$STUB_DIR/asked"
  line=$(grep -m 1 "^$arg|" "$STUB_DIR/statuses" 2>/dev/null)
  if [ -z "$line" ]; then
    echo "$arg install ok installed"
  elif [ "${line#*|}" = "unknown" ]; then
    echo "dpkg-query: no packages found matching $arg" >&2
    status=1
  else
    echo "$arg ${line#*|}"
  fi
done
exit $status
STUB
cat > "$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >> "$STUB_DIR/calls"
STUB
cat > "$work/bin/sudo" <<'STUB'
#!/usr/bin/env bash
exec "$@"
STUB
chmod +x "$work/bin/"*

failures=0
fail() {
  echo "FAIL [$case_name]: $*"
  failures=$((failures + 1))
}

# name | statuses ("package=status", comma separated) | packages to install (space separated, in the script's order)
cases=(
  "installed|xdotool=install ok installed|"
  "held|xdotool=hold ok installed|"
  "selected for removal, still installed|xdotool=deinstall ok installed|"
  "selected for purge, still installed|xdotool=purge ok installed|"
  "removed, its configuration kept|xdotool=deinstall ok config-files|xdotool"
  "purged|xdotool=purge ok not-installed|xdotool"
  "half-installed|xdotool=install reinstreq half-installed|xdotool"
  "unpacked|xdotool=install ok unpacked|xdotool"
  "half-configured|xdotool=install ok half-configured|xdotool"
  "held and in need of a reinstall|xdotool=hold reinstreq installed|xdotool"
  "unknown to dpkg|xdotool=unknown|xdotool"
  "a held and a removed package|xauth=hold ok installed,xdotool=deinstall ok config-files|xdotool"
  "a removed and an unknown package|xauth=deinstall ok config-files,xdotool=unknown|xauth xdotool"
)

for c in "${cases[@]}"; do
  IFS='|' read -r case_name statuses expected <<< "$c"
  export STUB_DIR="$work/$RANDOM$RANDOM"
  mkdir -p "$STUB_DIR"
  : > "$STUB_DIR/statuses"
  IFS=',' read -ra pairs <<< "$statuses"
  for pair in "${pairs[@]}"; do echo "${pair%%=*}|${pair#*=}" >> "$STUB_DIR/statuses"; done

  out=$(PATH="$work/bin:$PATH" bash "$script" 2>&1)
  code=$?
  [ $code -eq 0 ] || fail "exit status $code: $out"
  for pair in "${pairs[@]}"; do
    grep -qx "${pair%%=*}" "$STUB_DIR/asked" 2>/dev/null || fail "the script never asked about ${pair%%=*}"
  done
  calls=$(cat "$STUB_DIR/calls" 2>/dev/null)
  if [ -z "$expected" ]; then
    [ -z "$calls" ] || fail "apt-get ran for installed packages: $calls"
    [ -z "$out" ] || fail "printed for installed packages: $out"
  else
    want="apt-get update
apt-get install -y --no-install-recommends $expected"
    [ "$calls" = "$want" ] || fail "apt-get calls were [$calls], not [$want]"
    [ "$out" = "Installing: $expected" ] || fail "printed [$out], not [Installing: $expected]"
  fi
done

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all ${#cases[@]} cases pass"
