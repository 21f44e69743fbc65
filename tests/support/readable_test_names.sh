#!/usr/bin/env bash
# Every case of a parameterised test in the given test programs is known by a name of its own: a
# case named by its index (/0, /1, ...) is reported, and the check fails.
set -euo pipefail

unnamed=0
for program in "$@"; do
  while IFS= read -r line; do
    case "$line" in
      [!\ ]*) suite="${line%% *}" ;;
      "  "*"# GetParam() ="*)
        name="${line#  }"
        name="${name%% *}"
        if [[ "$name" =~ /[0-9]+$ ]]; then
          echo "$(basename "$program"): ${suite}${name} is known only by its index"
          unnamed=$((unnamed + 1))
        fi
        ;;
    esac
  done < <("$program" --gtest_list_tests)
done
[ "$unnamed" -eq 0 ]
