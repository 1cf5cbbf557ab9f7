#!/usr/bin/env bash
# Compiler and linker launcher for scripts/check-includes.sh: checks one file as the
# compiler would compile it, without generating code, and leaves an empty object file for
# the build tool; a link only leaves an empty program or library behind.
#   syntax-only.sh COMPILER ARGUMENTS...
set -u
output=""
previous=""
compiles=false
for argument in "$@"; do
  [ "$previous" = "-o" ] && output=$argument
  [ "$argument" = "-c" ] && compiles=true
  previous=$argument
done
if $compiles; then
  "$@" -fsyntax-only || exit
fi
[ -z "$output" ] || : >"$output"
