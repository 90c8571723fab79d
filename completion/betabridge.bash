# bash completion for the betabridge programs: betadisk's commands and each command's options,
# the options of the other ten programs, and file names wherever a file stands. Installed once
# under each program's name, so that bash-completion loads it for whichever is typed first.

# The options of a program that takes no command.
_betabridge_options() {
    case $1 in
    diskwrap) echo "--help -h --version --" ;;
    asmin | asmout | hpout | hcout) echo "--utf8 --cp866 --help -h --version --" ;;
    bankview) echo "/t --utf8 --help -h --version --" ;;
    basout) echo "--name --raw --program-length --utf8 --crlf --force --help -h --version --" ;;
    basin) echo "--name --autostart --labels --first-line --step --tap --raw --utf8 --force --help -h --version --" ;;
    scrout) echo "--flash --scale --border --force --help -h --version --" ;;
    scrin) echo "--name --tolerance --nearest --fit --crop --background --quiet --force --help -h --version --" ;;
    esac
}

_betabridge_betadisk_options() {
    case $1 in
    list | check) echo "--json --cp866" ;;
    extract) echo "-C -o --data --force --cp866 --from --length --bank --name --type --start" ;;
    new) echo "--tracks --sides --force" ;;
    add) echo "--name --type --start --autostart --program-length --replace --force" ;;
    remove | rename | label) echo "--cp866" ;;
    move) echo "--force --cp866" ;;
    repair) echo "" ;;
    convert) echo "--force" ;;
    map) echo "-o --svg --force" ;;
    boot) echo "--rename --force --cp866" ;;
    esac
}

_betabridge_files() {
    local IFS=$'\n'
    COMPREPLY+=($(compgen -f -- "$1"))
    compopt -o filenames 2>/dev/null
    return 0
}

_betabridge() {
    local program=${1##*/} cur=${COMP_WORDS[COMP_CWORD]} prev=""
    [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD - 1]}
    program=${program%.exe}
    COMPREPLY=()
    local options
    if [ "$program" = betadisk ]; then
        if [ "$COMP_CWORD" -eq 1 ]; then
            COMPREPLY=($(compgen -W "list check extract new add remove rename label move repair convert map boot --help -h --version" -- "$cur"))
            return
        fi
        local command=${COMP_WORDS[1]}
        case $prev in
        --tracks) COMPREPLY=($(compgen -W "80 40" -- "$cur")); return ;;
        --sides) COMPREPLY=($(compgen -W "2 1" -- "$cur")); return ;;
        --type) COMPREPLY=($(compgen -W "B C D #" -- "$cur")); return ;;
        -C) COMPREPLY=($(compgen -d -- "$cur")); compopt -o filenames 2>/dev/null; return ;;
        --name | --start | --autostart | --program-length | --from | --length) return ;;
        --bank) COMPREPLY=($(compgen -W "0 1 2 3 4 5 6 7" -- "$cur")); return ;;
        esac
        options="$(_betabridge_betadisk_options "$command") --help -h --version --"
    else
        case $prev in
        --border) COMPREPLY=($(compgen -W "black blue red magenta green cyan yellow white 0 1 2 3 4 5 6 7" -- "$cur")); return ;;
        --background) COMPREPLY=($(compgen -W "black blue red magenta green cyan yellow white" -- "$cur")); return ;;
        --scale) COMPREPLY=($(compgen -W "1 2 3 4 5 6 7 8" -- "$cur")); return ;;
        --name | --autostart | --first-line | --step | --program-length | --tolerance) return ;;
        esac
        options=$(_betabridge_options "$program")
    fi
    if [[ $cur == -* || ($program == bankview && $cur == /*) ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        _betabridge_files "$cur"
    fi
}

complete -F _betabridge diskwrap asmin asmout hpout hcout bankview betadisk basout basin scrout scrin
