# Runs one of the checks of tools/checks/ on small trees, one for each case of a table; sourced by
# their tests. The test defines `base_tree TREE`, which writes a tree that the check passes, and
# the array `cases` of "name|file|text|expected": the text (with printf's escapes) is written to
# the file over the base tree, and expected is "pass" or the start of the one line that the check
# must fail with.
run_cases() {
  local check=$1 work entry name file text expected tree output status failures=0
  work=$(mktemp -d)
  for entry in "${cases[@]}"; do
    IFS='|' read -r name file text expected <<<"$entry"
    tree="$work/$(echo "$name" | tr ' ,' '__')"
    base_tree "$tree"
    mkdir -p "$(dirname "$tree/$file")"
    printf "$text\n" >"$tree/$file"
    set +e
    output=$("$check" "$tree" 2>&1)
    status=$?
    set -e
    if [ "$expected" = pass ]; then
      [ $status -eq 0 ] && continue
      echo "FAIL: $name: the check refused a tree it should pass:" >&2
    elif [ $status -eq 1 ] && [ "$(grep -c . <<<"$output")" -eq 1 ] && [[ "$output" == "$expected"* ]]; then
      continue
    else
      echo "FAIL: $name: wanted the check to fail with only \"$expected...\"; it said (status $status):" >&2
    fi
    echo "$output" >&2
    failures=$((failures + 1))
  done
  rm -rf "$work"
  [ $failures -eq 0 ] && echo "The check passed or failed as it should on each of ${#cases[@]} trees."
  return $((failures > 0))
}
