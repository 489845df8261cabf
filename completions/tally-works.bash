# bash completion for the Tally-Works tools: each tool's options as it spells them, --help and
# --version as the first word, a number after the options that take one, and file names (or
# `-`, standard input or output) everywhere else.

# The options of each tool, and those of them that take a number after them. Every tool that
# writes numbers of its own takes --digits anywhere on its line.
_tally_options()
{
    case $1 in
        packlist) echo "-c -i --digits" ;;
        gridslice) echo "-row -col --digits" ;;
        gridsplice) echo "-r -c -row -col --digits" ;;
        gridpaint) echo "-ascii -color -contrast -brightness" ;;
        wavemaker) echo "-n -freq -realvec --digits" ;;
        unpacklist) ;;
        *) echo "--digits" ;;
    esac
}

_tally_takes_value()
{
    case $1:$2 in
        gridslice:-r* | gridslice:-c*) return 0 ;;
        gridsplice:-row | gridsplice:-col) return 0 ;;
        gridpaint:-cont* | gridpaint:-brigh*) return 0 ;;
        wavemaker:-n | wavemaker:-f*) return 0 ;;
        gridpaint:* | unpacklist:*) ;;
        *:--digits) return 0 ;;
    esac
    return 1
}

_tally_works()
{
    local tool=${COMP_WORDS[0]##*/} cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    # A number comes next: nothing to offer.
    if ((COMP_CWORD > 1)) && _tally_takes_value "$tool" "$prev"; then
        return 0
    fi
    local words=$(_tally_options "$tool")
    ((COMP_CWORD == 1)) && words="$words --help --version"
    if [[ $cur == -* ]]; then
        # `-` alone is standard input or output, also beside the options.
        mapfile -t COMPREPLY < <(compgen -W "$words -" -- "$cur")
        return 0
    fi
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    [[ -z $cur ]] && COMPREPLY+=(-)
    return 0
}

complete -F _tally_works modulus inphase quadrature complex zipscale innersum hermsum tensorize pairup \
    gridrecip gridvolume gridslice gridsplice gridpaint keyin packlist unpacklist wavemaker ringplot
