#!/usr/bin/env bash
# Checks that everything the configured build found on this machine comes
# from a Debian package that the package list names or that one of those
# pulls in, so that scripts/setup.sh gives a fresh machine the same build.
#
#   check_packages.sh [PACKAGE_LIST [CMAKE_CACHE]]
#
# Looked at: the CMake package directories (*_DIR entries holding a package
# configuration file), the pkg-config modules of pkg_check_modules and the
# libraries they link (pkgcfg_lib_*), and the programs found (*_EXECUTABLE,
# *_PROGRAM), and the libraries of our own find_library (NAME_LIBRARY). Libraries that find modules look up on the side (FindOpenGL's
# EGL and GLU) are left out: the build does not need them. Each file's owner (dpkg -S) must be in the closure of
# the listed packages over the Depends and Pre-Depends of what is installed.
# Exits 1 naming each package to add; 2 when it cannot check at all.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
list=${1:-$here/packages.txt}
cache=${2:-$here/../build/CMakeCache.txt}

for f in "$list" "$cache"; do
  [[ -r $f ]] || { echo "check_packages: cannot read $f" >&2; exit 2; }
done
command -v dpkg-query >/dev/null || { echo "check_packages: dpkg-query not found (not a Debian machine?)" >&2; exit 2; }

mapfile -t listed < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$list")

# --- What the build found ----------------------------------------------------
value_of() { sed -n "s/^$1:[A-Z]*=//p" "$cache" | head -n 1; }
source_dir=$(value_of CMAKE_HOME_DIRECTORY)
build_dir=$(value_of CMAKE_CACHEFILE_DIR)
inside_tree() {
  [[ -n $source_dir && $1 == "$source_dir"/* ]] || [[ -n $build_dir && $1 == "$build_dir"/* ]]
}

declare -A what=()   # file -> what the build found there
add_found() {
  local file=$1 label=$2
  [[ $file == /* && -e $file ]] || return 0
  inside_tree "$file" && return 0
  what[$file]=$label
}

while IFS= read -r line; do
  [[ $line =~ ^([A-Za-z0-9_.+-]+):([A-Z]+)=(.*)$ ]] || continue
  name=${BASH_REMATCH[1]} value=${BASH_REMATCH[3]}
  [[ $name == CMAKE_* ]] && continue
  case $name in
  *_DIR)
    pkg=${name%_DIR}
    lower=$(tr '[:upper:]' '[:lower:]' <<<"$pkg")
    for config in "$value/${pkg}Config.cmake" "$value/${lower}-config.cmake"; do
      if [[ -f $config ]]; then
        add_found "$config" "CMake package $pkg"
        break
      fi
    done
    ;;
  pkgcfg_lib_*) add_found "$value" "library $name of a pkg-config module" ;;
  *_EXECUTABLE | *_PROGRAM) add_found "$value" "program $name" ;;
  *_LIBRARY) [[ $name =~ ^[A-Z0-9]+_LIBRARY$ ]] && add_found "$value" "library $name" ;;
  esac
done <"$cache"

# The .pc files of the modules pkg_check_modules found, by the same search.
while IFS= read -r line; do
  [[ $line =~ ^__pkg_config_arguments_([A-Za-z0-9_]+):INTERNAL=(.*)$ ]] || continue
  prefix=${BASH_REMATCH[1]} args=${BASH_REMATCH[2]}
  [[ $(value_of "${prefix}_FOUND") == 1 ]] || continue
  IFS=';' read -r -a words <<<"$args"
  for w in "${words[@]}"; do
    case $w in
    REQUIRED | QUIET | NO_CMAKE_PATH | NO_CMAKE_ENVIRONMENT_PATH | IMPORTED_TARGET | GLOBAL | "") continue ;;
    esac
    module=${w%%[<>=]*}
    if pc=$(pkg-config --path "$module" 2>/dev/null); then
      add_found "$pc" "pkg-config module $module"
    else
      echo "check_packages: pkg-config no longer finds module $module (found by the build)" >&2
      exit 2
    fi
  done
done <"$cache"

if ((${#what[@]} == 0)); then
  echo "check_packages: nothing found in $cache; is it a configured build?" >&2
  exit 2
fi

# --- Owners ------------------------------------------------------------------
declare -A owners=()   # file -> "pkg pkg"
read_owners() {
  # dpkg -S prints "pkg[:arch][, pkg[:arch]]: path" and complains on stderr
  # about paths that no package holds.
  local line pkgs path
  while IFS= read -r line; do
    [[ $line == diversion* ]] && continue
    pkgs=${line%%: /*} path=/${line#*: /}
    pkgs=$(sed -e 's/:[a-z0-9-]*//g' -e 's/,/ /g' <<<"$pkgs")
    [[ -n ${want[$path]+x} ]] && owners[${want[$path]}]=$pkgs
  done < <(dpkg -S "${!want[@]}" 2>/dev/null || true)
}
declare -A want=()
for f in "${!what[@]}"; do want[$f]=$f; done
read_owners
# Paths reached through a symbolic link (/lib, a tool's link) are held by
# the package under their real directory.
want=()
for f in "${!what[@]}"; do
  [[ -n ${owners[$f]+x} ]] && continue
  real="$(realpath "$(dirname "$f")")/$(basename "$f")"
  [[ $real != "$f" ]] && want[$real]=$f
done
((${#want[@]})) && read_owners

# --- The closure of the list -------------------------------------------------
# Every installed package reachable from the list over Pre-Depends and
# Depends; of alternatives and virtual names, whichever are installed.
# Essential packages are on every Debian machine and count as listed.
mapfile -t closure < <(
  {
    printf 'LIST\t%s\n' "${listed[@]}"
    dpkg-query -W -f='PKG\t${Package}\t${Status}\t${Essential}\t${Pre-Depends}, ${Depends}\t${Provides}\n'
  } | awk -F'\t' '
    function bare(s) { sub(/^[ \t]+/, "", s); sub(/[ \t(:].*/, "", s); return s }
    $1 == "LIST" { root[$2] = 1; next }
    $1 == "PKG" && $3 ~ / installed$/ {
      installed[$2] = 1; deps[$2] = $5
      if ($4 == "yes") root[$2] = 1
      n = split($6, prov, ",")
      for (i = 1; i <= n; i++) { v = bare(prov[i]); if (v != "") providers[v] = providers[v] " " $2 }
    }
    END {
      top = 0
      for (p in root) if (p in installed) { seen[p] = 1; queue[++top] = p }
      while (top > 0) {
        p = queue[top--]; print p
        n = split(deps[p], groups, ",")
        for (i = 1; i <= n; i++) {
          m = split(groups[i], alts, "|")
          for (j = 1; j <= m; j++) {
            d = bare(alts[j]); if (d == "") continue
            cand = (d in installed ? d : "") (d in providers ? providers[d] : "")
            k = split(cand, cs, " ")
            for (c = 1; c <= k; c++)
              if (!(cs[c] in seen)) { seen[cs[c]] = 1; queue[++top] = cs[c] }
          }
        }
      }
    }')
declare -A in_closure=()
for p in "${closure[@]}"; do in_closure[$p]=1; done

for p in "${listed[@]}"; do
  [[ -n ${in_closure[$p]+x} ]] || echo "check_packages: warning: $p is listed but not installed; run scripts/setup.sh" >&2
done

# --- Verdict -----------------------------------------------------------------
declare -A add=()   # package to add -> what needs it
unowned=()
mapfile -t files < <(printf '%s\n' "${!what[@]}" | sort)
for f in "${files[@]}"; do
  if [[ -z ${owners[$f]+x} ]]; then
    unowned+=("${what[$f]} ($f)")
    continue
  fi
  ok=
  for p in ${owners[$f]}; do [[ -n ${in_closure[$p]+x} ]] && ok=1; done
  [[ -n $ok ]] && continue
  p=${owners[$f]%% *}
  add[$p]+="${add[$p]:+; }${what[$f]} ($f)"
done

status=0
mapfile -t missing < <(printf '%s\n' "${!add[@]}" | sort)
for p in "${missing[@]}"; do
  [[ -n $p ]] || continue
  echo "MISSING PACKAGE $p: the build uses ${add[$p]}, which comes from $p;" \
    "add $p to $list" >&2
  status=1
done
for u in "${unowned[@]}"; do
  echo "NOT FROM A DEBIAN PACKAGE: the build uses $u, which no installed package holds;" \
    "a fresh machine will not have it" >&2
  status=1
done
if ((status == 0)); then
  echo "check_packages: ${#what[@]} files the build found all come from the packages of $list"
fi
exit $status
