#!/usr/bin/env bash
# The layers of src/: a folder includes only itself and the folders of lower
# ranks. Prints every include that reaches up or sideways, by file and line,
# and fails then; a folder missing from the order fails too.
#   check_layers.sh SRC_DIR
set -euo pipefail
src=$1
# The one statement of the order (the README's layout section repeats it).
declare -A rank=(
  [data]=0 [kit]=1 [shop]=2 [workbench]=3 [masterdata]=4 [purchasing]=5
  [sales]=6 [accounts]=6 [pos]=6 [funds]=6 [reports]=6 [labels]=6 [stocktake]=6
  [maintenance]=7 [app]=8
)
status=0
for dir in "$src"/*/; do
  folder=$(basename "$dir")
  if [[ -z ${rank[$folder]+x} ]]; then
    echo "src/$folder/ has no place in the layer order of $0"
    status=1
    continue
  fi
  while IFS=: read -r file line target; do
    [[ -n $file ]] || continue
    if [[ -z ${rank[$target]+x} ]]; then
      echo "${file#"$src"/}:$line includes \"$target/...\", a folder without a layer"
      status=1
    elif [[ $target != "$folder" ]] && ((rank[$target] >= rank[$folder])); then
      echo "${file#"$src"/}:$line: $folder includes $target/, which is not below it"
      status=1
    fi
  done < <(grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/' "$dir" |
           sed -E 's/^([^:]+):([0-9]+):.*"([a-z_]+)\/$/\1:\2:\3/')
done
exit $status
