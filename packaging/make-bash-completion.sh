#!/bin/sh
# Writes vornix's bash completion from its own usage text, so that the options offered
# are always the ones the program takes.
#   make-bash-completion.sh path/to/vornix output-file
set -eu
vornix=$1
output=$2

options=$("$vornix" --help 2>&1 | sed -n 's/^  \(-[A-Za-z]\) \(--[a-z-]*\).*/\1 \2/p' | tr '\n' ' ')
[ -n "$options" ] || { echo "no options found in the usage text of $vornix" >&2; exit 1; }
# The long-only options, which the usage text does not list.
options="$options--backup --restore "

cat >"$output" <<COMPLETION
# bash completion for vornix; file names for every word that is not an option
_vornix()
{
    local cur=\${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()
    if [[ \$cur == -* ]]; then
        COMPREPLY=(\$(compgen -W "${options% }" -- "\$cur"))
    fi
}
complete -o default -F _vornix vornix
COMPLETION
