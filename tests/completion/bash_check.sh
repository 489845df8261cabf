#!/usr/bin/env bash
# Loads the bash completion as bash-completion would and checks what Tab offers on a few command
# lines, in a folder holding a.cpx, b.mat and sub/.   Usage: bash_check.sh COMPLETION_FILE TOOL...
set -u
script=$1
cases=$(cd "$(dirname "$0")" && pwd)/cases
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && touch a.cpx b.mat && mkdir sub
# shellcheck source=/dev/null
. "$script"

failed=0 count=0
# expect "LINE" "REPLIES": LINE as typed up to the cursor (a trailing blank starts an empty word);
# REPLIES the offers, sorted, blank-separated.
expect() {
    local line=$1 want=$2
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line COMP_POINT=${#line}
    local registered function
    registered=$(complete -p "${COMP_WORDS[0]}" 2>/dev/null)
    function=$(sed -n 's/.* -F \([^ ]*\) .*/\1/p' <<<"$registered")
    COMPREPLY=()
    [ -n "$function" ] && "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ *$//')
    count=$((count + 1))
    if [ "$got" != "$want" ]; then
        failed=$((failed + 1))
        echo "FAIL: '$line' offers '$got', want '$want'"
    fi
}

# Every tool is completed, --help and --version as its first word only.
for tool in "$@"; do
    complete -p "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool has no completion"; failed=$((failed + 1)); }
done
while IFS=$'\t' read -r line want; do
    [[ $line == "#"* ]] || expect "$line" "$want"
done <"$cases"

echo "$((count - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
