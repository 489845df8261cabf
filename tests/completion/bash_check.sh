#!/usr/bin/env bash
# Loads the bash completion as bash-completion would and checks what Tab offers on a few command
# lines, in a folder holding a.cpx, b.mat and sub/.   Usage: bash_check.sh COMPLETION_FILE TOOL...
set -u
script=$1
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
expect "modulus --" "--digits --help --version"
expect "modulus a.cpx --" "--digits"
expect "unpacklist --" "--help --version"
expect "modulus --digits " ""
# Options as each tool spells them.
expect "gridpaint -" "- --help --version -ascii -brightness -color -contrast"
expect "gridpaint a.cpx -co" "-color -contrast"
expect "gridslice a.cpx -" "- --digits -col -row"
expect "gridsplice b.mat a.cpx -r" "-r -row"
expect "packlist -" "- --digits --help --version -c -i"
expect "wavemaker -n 64 -" "- --digits -freq -n -realvec"
# After an option that takes a number, nothing; files again after the number.
expect "gridslice a.cpx -row " ""
expect "gridpaint b.mat -cont " ""
expect "wavemaker -freq " ""
expect "gridslice -row 2 " "- a.cpx b.mat sub"
# Files, and `-` for standard input or output.
expect "modulus " "- a.cpx b.mat sub"
expect "innersum a.cpx b" "b.mat"
expect "unpacklist a.cpx -" "-"
expect "gridrecip s" "sub"

echo "$((count - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
