#!/bin/sh
# Runs the zsh completion function on a few command lines, with zsh's completion builtins
# replaced by stand-ins that print what would be offered. Exits 77 (skipped) without zsh.
# Usage: zsh_check.sh COMPLETION_FILE (the cases are those of the table beside it)
cases=$(cd "$(dirname "$0")" && pwd)/cases
command -v zsh >/dev/null 2>&1 || { echo "zsh not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && touch a.cpx b.mat && mkdir sub
exec zsh -f -c '
    function=$1
    # compadd offers the words that begin with what is typed, as zsh matches them.
    compadd() { [[ $1 == -- ]] && shift; local w; for w; [[ $w == ${PREFIX}* ]] && print -r -- $w >> $offers }
    _files() { compadd -- *(N) }
    _message() { : }
    failed=0 count=0
    expect() {  # LINE REPLIES, as in bash_check.sh
        local line=$1 want=$2
        words=(${=line})
        [[ $line == *" " ]] && words+=("")
        CURRENT=${#words} service=$words[1] PREFIX=$words[CURRENT]
        offers=$(mktemp) || return
        source $function
        local got=${(j: :)${(f)"$(sort $offers)"}}
        rm -f $offers
        (( count++ ))
        [[ $got == "$want" ]] || { (( failed++ )); print -r -- "FAIL: '\''$line'\'' offers '\''$got'\'', want '\''$want'\''" }
    }
    while IFS=$'"'"'\t'"'"' read -r line want; do
        [[ $line == "#"* ]] || expect "$line" "$want"
    done < $2
    print "$((count - failed)) passed, $failed failed"
    (( failed == 0 ))
' zsh_check "$1" "$cases"
