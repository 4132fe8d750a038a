#!/bin/sh
# Runs a program (dungeon_generator, or an exercise program) under valgrind
# in a fresh HOME that has a .qovarn directory, and fails on any memory
# error or leak (status 99) or on an exit status other than the expected
# one. With HOME_STATE "saved" a level is saved there first, outside
# valgrind, by the program itself (so only dungeon_generator takes it).
# usage: valgrind_run.sh VALGRIND PROGRAM EXPECTED_STATUS HOME_STATE [FLAGS...]
set -u
valgrind=$1
program=$2
expected=$3
home_state=$4
shift 4

HOME=$(mktemp -d "${TMPDIR:-/tmp}/qovarn-valgrind-XXXXXX") || exit 1
export HOME
trap 'rm -rf "$HOME"' EXIT
mkdir "$HOME/.qovarn"
if [ "$home_state" = saved ]; then
  "$program" --save >/dev/null || exit 1
fi

"$valgrind" --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=all \
  "$program" "$@" </dev/null >/dev/null
status=$?
if [ "$status" -ne "$expected" ]; then
  echo "exit status $status, expected $expected" >&2
  exit 1
fi
