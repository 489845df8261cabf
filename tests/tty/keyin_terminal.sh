#!/bin/sh
# keyin typed at a real terminal (tmux): each prompt shows before its answer is typed, a rejected
# line is dropped whole, and Ctrl-D at a prompt still completes the file.
# Usage: keyin_terminal.sh path/to/keyin. Exits 77 (skipped) when tmux is missing.
command -v tmux >/dev/null 2>&1 || { echo "tmux not installed: skipped"; exit 77; }
keyin=$1
dir=$(mktemp -d)
sock=tally-keyin-$$
export TERM="${TERM:-xterm}"
[ "$TERM" = dumb ] && TERM=xterm
tm() { tmux -L "$sock" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$dir"' EXIT

pane() { tm capture-pane -p -t keyin | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }
wait_for() {
    tries=0
    until pane | grep -qF -- "$1"; do
        tries=$((tries + 1))
        if [ $tries -gt 200 ]; then
            echo "timed out waiting for: $1"
            pane
            exit 1
        fi
        sleep 0.05
    done
}
type_line() { tm send-keys -t keyin -l -- "$1" && tm send-keys -t keyin Enter; }

tm new-session -d -s keyin -x 100 -y 40 -c "$dir" "'$keyin' m.dat; echo \"[status \$?]\"; sleep 60" || exit 1
wait_for "(answer: v or m) ?"
type_line m
wait_for "(answer: #rows #columns) ?"
type_line "2 2"
wait_for "(answer: r or c) ?"
type_line r
wait_for "Enter M[0,0] ?"
type_line "abc 9"
wait_for "Try again"
type_line 1
wait_for "Enter M[0,1] ?"
type_line "2 3"
wait_for "Enter M[1,1] ?"
tm send-keys -t keyin C-d
wait_for "[status"

expected=$(cat <<END

Key-In:
Create a Vector or Matrix ?  (answer: v or m) ? m
Matrix Dimensions (answer: #rows #columns) ? 2 2
Real or Complex ? (answer: r or c) ? r

I will now ask for the numbers to fill your matrix.
This will be a real matrix, so for each entry, respond with a
 real number. (ex. 3.14)
 Enter M[0,0] ? abc 9
ERROR keyin: Bad real value.

Try again ...
 Enter M[0,0] ? 1
 Enter M[0,1] ? 2 3
 Enter M[1,0] ?  Enter M[1,1] ? ERROR keyin: Bad real value.

Try again ...
 Enter M[1,1] ? ERROR keyin: Bad real value.

Try again ...
 Enter M[1,1] ? ERROR keyin: Bad real value.
        (Writing output to m.dat)
[status 2]
END
)
status=0
if [ "$(pane)" != "$expected" ]; then
    echo "the terminal shows:"
    pane
    echo "expected:"
    echo "$expected"
    status=1
fi
file=$(cat "$dir/m.dat")
want=$(printf '!<Type> Real, Matrix[2,2] </Type>\n0\t0\t1\n0\t1\t2\n1\t0\t3\n1\t1\t3')
if [ "$file" != "$want" ]; then
    echo "m.dat holds:"
    echo "$file"
    status=1
fi
[ $status = 0 ] && echo "keyin at a terminal: passed"
exit $status
