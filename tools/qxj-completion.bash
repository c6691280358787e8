# Bash completion for qxj: commands, options, method names and argument forms.
# Method names come from `qxj list` of the qxj being completed, so they always match
# the plugin it loads. Installed as share/bash-completion/completions/qxj; to use it
# from a checkout, `source tools/qxj-completion.bash`. Works with and without the
# bash-completion package.
#
# Bash cuts the word being completed at every character of COMP_WORDBREAKS, and "@" and
# ":" stand in qxj's argument forms: "@file:REA" reaches a completion function as
# "REA" alone. So the words are read again from COMP_LINE, split at blanks
# only, and each reply loses the part of the word that bash keeps as it is.
_qxj() {
  local line="${COMP_LINE:0:COMP_POINT}"
  local -a words=()
  read -r -a words <<<"$line"
  [[ "$line" == *[[:space:]] || ${#words[@]} -eq 0 ]] && words+=("")
  local cword=$((${#words[@]} - 1)) cur="${words[${#words[@]} - 1]}"
  local prev="${words[cword - 1]:-}"
  # What bash will replace: the word after its last break character, or from it for
  # "@" and "$", which readline keeps at the start of the word they break.
  local kept="" k
  for ((k = ${#cur} - 1; k >= 0; k--)); do
    if [[ "$COMP_WORDBREAKS" == *"${cur:k:1}"* ]]; then
      [[ "${cur:k:1}" == [@\$] ]] && kept="${cur:0:k}" || kept="${cur:0:k+1}"
      break
    fi
  done
  local options="--raw -r --hex --label --json --full-digits --quiet -q --plugin --check
    --host-version --no-host-version --hide --fail --not-in-runtime --tail --help -h
    --version --"
  local -a replies=()
  case "$prev" in
    --plugin) mapfile -t replies < <(compgen -f -- "$cur") ;;
    --fail) mapfile -t replies < <(compgen -W "REALBuildString newMemoryBlock
              PluginGetStringData REALConvertString" -- "$cur") ;;
    --host-version|--tail|--hide) ;;
    *)
      # The command word and, after call or help, the method name.
      local i command="" name="" ended=""
      for ((i = 1; i < cword; i++)); do
        case "${words[i]}" in
          --plugin|--fail|--host-version|--tail|--hide) [ -z "$ended" ] && ((i++)) ;;
          --) ended=1 ;;
          -*) [ -n "$ended" ] && { [ -z "$command" ] && command="${words[i]}" || name="${words[i]}"; } ;;
          *) if [ -z "$command" ]; then command="${words[i]}"; elif [ -z "$name" ]; then name="${words[i]}"; fi ;;
        esac
      done
      if [ -z "$command" ]; then
        mapfile -t replies < <(compgen -W "list call batch help $options" -- "$cur")
      elif [[ "$command" == call || "$command" == help ]] && [ -z "$name" ]; then
        if [[ "$cur" == -* ]]; then
          mapfile -t replies < <(compgen -W "$options" -- "$cur")
        else
          # The checkout's ./qxj wrapper may build first: ask its build/qxj instead.
          local qxj="${words[0]}"
          [ -x "$(dirname "$qxj")/build/qxj" ] && qxj="$(dirname "$qxj")/build/qxj"
          # Names match in any case, as qxj itself matches them.
          local n lower="${cur,,}"
          while IFS= read -r n; do
            [[ "${n,,}" == "$lower"* ]] && replies+=("$n")
          done < <("$qxj" list 2>/dev/null | sed 's/(.*//' | sort -u)
        fi
      elif [[ "$command" == call && "$cur" == @* ]]; then
        case "$cur" in
          *file:*)
            local prefix="${cur%%file:*}file:" f
            while IFS= read -r f; do
              [ -d "$f" ] && f="$f/"
              replies+=("$prefix$f")
            done < <(compgen -f -- "${cur#*file:}")
            ;;
          @*,*)
            local encoding="${cur%%,*},"
            mapfile -t replies < <(compgen -P "$encoding" -W "text: hex: file: stdin" -- "${cur#*,}")
            ;;
          *)
            mapfile -t replies < <(compgen -W "@nil @text: @hex: @file: @stdin @raw,file: @raw,stdin
              @utf8, @utf16, @utf32, @latin1, @cp1252, @macroman, @ascii, @raw," -- "$cur")
            ;;
        esac
      elif [ "$command" = list ]; then
        mapfile -t replies < <(compgen -W "--purpose -p $options" -- "$cur")
      elif [[ "$cur" == -* ]]; then
        mapfile -t replies < <(compgen -W "$options" -- "$cur")
      fi
      ;;
  esac
  COMPREPLY=()
  local r space=1
  for r in "${replies[@]}"; do
    [[ "$r" == *[:,/] ]] && space=""
    COMPREPLY+=("${r#"$kept"}")
  done
  [ -z "$space" ] && compopt -o nospace 2>/dev/null
  return 0
}
complete -F _qxj qxj build/qxj ./qxj
