#!/usr/bin/env bash
# scripts/install-deps for root, for a user with sudo and for a user with
# neither, against stand-ins for id, sudo, dpkg-query, apt-cache and
# apt-get on a PATH that holds nothing else the script could find: nothing
# is installed, and each call of apt-get is written to a log with the
# front end it saw. The stand-in sudo resets the environment as the real one
# does.
# Usage: install_deps_test.sh SCRIPT
# The stand-ins are written in single quotes: they expand when they run.
# shellcheck disable=SC2016
set -euo pipefail
script=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/install-deps-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A folder of tools for one case: the shell's helpers and the stand-ins,
# sudo only when asked for. $installed is what dpkg-query reports.
make_path() {
  local bin=$1 with_sudo=$2 installed=$3 tool
  rm -rf "$bin"
  mkdir -p "$bin"
  for tool in sh grep sed ls env cat; do
    ln -s "$(command -v "$tool")" "$bin/$tool"
  done
  printf '#!/bin/sh\necho "${STUB_UID:-1000}"\n' >"$bin/id"
  printf '#!/bin/sh\n[ "%s" = yes ] && echo "install ok installed"\nexit 0\n' "$installed" \
    >"$bin/dpkg-query"
  # A release with the unversioned clang runtime package, or (STUB_RELEASE
  # older) one that has only the versioned one of its clang 16.
  cat >"$bin/apt-cache" <<'EOS'
#!/bin/sh
case "$1 $2" in
  "show libclang-rt-dev") [ "${STUB_RELEASE:-}" != older ] ;;
  "depends clang") printf 'clang\n  Depends: clang-16\n  Depends: libc6\n' ;;
  "show libclang-rt-16-dev") exit 0 ;;
  *) exit 100 ;;
esac
EOS
  printf '#!/bin/sh\necho "apt-get frontend=${DEBIAN_FRONTEND:-unset} $*" >>"%s"\n' "$work/log" \
    >"$bin/apt-get"
  if [ "$with_sudo" = yes ]; then
    printf '#!/bin/sh\necho sudo >>"%s"\nexec env -i PATH="$PATH" STUB_UID=0 "$@"\n' \
      "$work/log" >"$bin/sudo"
  fi
  chmod +x "$bin"/*
}

# run_case NAME UID SUDO INSTALLED ARGS...: runs the script, leaving the log,
# its output and its status in $work. STUB_RELEASE passes through.
run_case() {
  local name=$1 uid=$2 with_sudo=$3 installed=$4
  shift 4
  make_path "$work/bin" "$with_sudo" "$installed"
  : >"$work/log"
  set +e
  env -i PATH="$work/bin" STUB_UID="$uid" STUB_RELEASE="${STUB_RELEASE:-}" /bin/sh "$script" "$@" >"$work/out" 2>"$work/err"
  status=$?
  set -e
  case_name=$name
}

expect_status() {
  [ "$status" -eq "$1" ] || fail "$case_name: exit status $status, not $1 ($(cat "$work/err"))"
}

expect_log() {
  grep -qxF -- "$1" "$work/log" || fail "$case_name: no call \"$1\" in: $(cat "$work/log")"
}

all="cmake make g++ libncurses-dev clang libgtest-dev libgmock-dev libbenchmark-dev libboost-dev libtcod-dev"
all="$all ncurses-term tmux valgrind pkg-config man-db dpkg-dev debhelper lintian chromium nlohmann-json3-dev emscripten node-acorn"

run_case "root" 0 no no
expect_status 0
expect_log "apt-get frontend=noninteractive update -qq"
expect_log "apt-get frontend=noninteractive install -y -qq $all libclang-rt-dev"
grep -q sudo "$work/log" && fail "$case_name: called sudo"

run_case "sudo keeps the front end" 1000 yes no
expect_status 0
expect_log "sudo"
expect_log "apt-get frontend=noninteractive update -qq"
expect_log "apt-get frontend=noninteractive install -y -qq $all libclang-rt-dev"

STUB_RELEASE=older run_case "a release with versioned clang runtimes only" 0 no no
expect_status 0
expect_log "apt-get frontend=noninteractive install -y -qq $all libclang-rt-16-dev"

run_case "building and running only" 0 no no --run
expect_status 0
expect_log "apt-get frontend=noninteractive install -y -qq cmake make g++ libncurses-dev"

run_case "neither root nor sudo" 1000 no no --run
expect_status 1
[ -s "$work/log" ] && fail "$case_name: called apt-get"
expected="Error: installing packages needs root or sudo; as root run: apt-get install"
expected="$expected cmake make g++ libncurses-dev"
[ "$(cat "$work/err")" = "$expected" ] || fail "$case_name: printed \"$(cat "$work/err")\""

run_case "nothing missing" 1000 no yes --run
expect_status 0
[ -s "$work/log" ] && fail "$case_name: called apt-get"
[ -s "$work/err" ] && fail "$case_name: printed \"$(cat "$work/err")\""

run_case "an unknown argument" 0 no no --bogus
expect_status 2
[ -s "$work/log" ] && fail "$case_name: called apt-get"

if [ "$failures" -ne 0 ]; then
  echo "install-deps: $failures checks failed" >&2
  exit 1
fi
echo "install-deps: every case passed"
