# Bash completion for qxj: commands, options, method names and argument forms.
# Method names come from `qxj list` of the qxj being completed, so they always match
# the plugin it loads. Installed as share/bash-completion/completions/qxj; to use it
# from a checkout, `source tools/qxj-completion.bash`.
_qxj() {
  local cur prev words cword
  if declare -F _init_completion >/dev/null; then
    _init_completion || return
  else
    cur="${COMP_WORDS[COMP_CWORD]}"; prev="${COMP_WORDS[COMP_CWORD-1]}"
    words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD
  fi
  local options="--raw -r --hex --label --json --plugin --check --host-version
    --no-host-version --hide --fail --not-in-runtime --tail --help -h --version"
  case "$prev" in
    --plugin) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --fail) COMPREPLY=($(compgen -W "REALBuildString newMemoryBlock PluginGetStringData REALConvertString" -- "$cur")); return ;;
    --host-version|--tail|--hide) return ;;
  esac
  # The command word and, after call or help, the method name.
  local i command="" name=""
  for ((i = 1; i < cword; i++)); do
    case "${words[i]}" in
      --plugin|--fail|--host-version|--tail|--hide) ((i++)) ;;
      -*) ;;
      *) if [ -z "$command" ]; then command="${words[i]}"; elif [ -z "$name" ]; then name="${words[i]}"; fi ;;
    esac
  done
  if [ -z "$command" ]; then
    COMPREPLY=($(compgen -W "list call batch help $options" -- "$cur"))
    return
  fi
  case "$command" in
    call|help)
      if [ -z "$name" ]; then
        if [[ "$cur" == -* && "$command" == call ]]; then
          COMPREPLY=($(compgen -W "$options" -- "$cur"))
        else
          # The checkout's ./qxj wrapper may build first: ask its build/qxj instead.
          local qxj="${words[0]}"
          [ -x "$(dirname "$qxj")/build/qxj" ] && qxj="$(dirname "$qxj")/build/qxj"
          # Names match in any case, as qxj itself matches them.
          local n lower="${cur,,}"
          COMPREPLY=()
          while IFS= read -r n; do
            [[ "${n,,}" == "$lower"* ]] && COMPREPLY+=("$n")
          done < <("$qxj" list 2>/dev/null | sed 's/(.*//' | sort -u)
        fi
      elif [[ "$cur" == @* ]]; then
        case "$cur" in
          *file:*) local path="${cur#*file:}" prefix="${cur%%file:*}file:"
                   COMPREPLY=($(compgen -f -P "$prefix" -- "$path")) ;;
          *) COMPREPLY=($(compgen -W "@nil @text: @hex: @file: @stdin @raw,file: @raw,stdin
               @utf8, @utf16, @utf32, @latin1, @cp1252, @macroman, @ascii, @raw," -- "$cur")) ;;
        esac
        compopt -o nospace 2>/dev/null
      fi
      ;;
    list) COMPREPLY=($(compgen -W "--purpose -p" -- "$cur")) ;;
    batch) COMPREPLY=($(compgen -W "$options" -- "$cur")) ;;
  esac
}
complete -F _qxj qxj build/qxj ./qxj
