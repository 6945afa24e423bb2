#!/usr/bin/env bash
# The Debian package, built by CPack from this build tree into a throw-away
# folder: its name, contents and dependencies (dpkg-deb), the validators of
# its desktop entry, AppStream data and the package itself, and its
# chengyan-admin run from an extracted root on a new data folder.
#   test_package.sh BUILD_DIR PACKAGE_LIST
set -euo pipefail
build=$1 list=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$work/out/chengyan_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || fail "no $(basename "$deb"); cpack wrote: $(ls "$work/out")"

# --- Contents ----------------------------------------------------------------
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/files"
app=cn.chengyan.Chengyan
expected=(/usr/bin/chengyan /usr/bin/chengyan-admin
  /usr/share/applications/$app.desktop /usr/share/metainfo/$app.metainfo.xml
  /usr/share/man/man1/chengyan.1.gz /usr/share/man/man1/chengyan-admin.1.gz
  /usr/share/doc/chengyan/copyright /usr/share/doc/chengyan/changelog.gz)
for size in 16 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/chengyan.png")
done
for f in "${expected[@]}"; do
  grep -qx "$f" "$work/files" || fail "the package lacks $f"
done
# Nothing of the build tree or the tests comes along.
if grep -E 'test_|/include/|\.a$|CMake' "$work/files"; then fail "the package holds build files"; fi

# --- Dependencies --------------------------------------------------------------
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Read from files, not pipes: grep -q and awk's exit would end a writer early,
# which pipefail counts as a failure.
tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//' >"$work/depends"
ldconfig -p >"$work/ldconfig"
has_dep() { grep -qx -- "$1" "$work/depends"; }
# What the list marks as used by name at run time.
mapfile -t by_name < <(sed -n 's/^\([a-z0-9.+-]*\)[[:space:]]*#[[:space:]]*runtime.*/\1/p' "$list")
((${#by_name[@]} >= 3)) || fail "$list marks too few runtime packages: ${by_name[*]}"
for p in "${by_name[@]}"; do has_dep "$p" || fail "Depends lacks $p, which $list marks runtime"; done
# Every library the programs link comes from a package the entry names.
dpkg-deb -x "$deb" "$work/root"
for prog in chengyan chengyan-admin; do
  bin=$work/root/usr/bin/$prog
  [[ -x $bin ]] || fail "$prog is not executable"
  readelf -S "$bin" >"$work/sections"
  if grep -q '\.debug_info' "$work/sections"; then fail "$prog is not stripped"; fi
  while read -r lib; do
    path=$(awk -v l="$lib" '$1 == l && /x86-64|x86_64|64bit/ {print $NF; exit}' "$work/ldconfig")
    [[ -n $path ]] || path=$(awk -v l="$lib" '$1 == l {print $NF; exit}' "$work/ldconfig")
    [[ -n $path ]] || fail "$prog links $lib, which this machine does not know"
    owner=$(dpkg -S "$(realpath "$path")" 2>/dev/null | sed -n '1s/:.*//p') || true
    [[ -n $owner ]] || owner=$(dpkg -S "$path" 2>/dev/null | sed -n '1s/:.*//p') || true
    [[ -n $owner ]] || fail "no package holds $path ($lib)"
    # A library's shlibs may name a virtual package its owner provides
    # (libspdlog1.10 provides libspdlog1.10-fmt9).
    named=
    for p in "$owner" $(dpkg-query -W -f='${Provides}' "$owner" | tr ',' '\n' | sed 's/^ *//; s/[ (].*//'); do
      if has_dep "$p"; then named=1; fi
    done
    [[ -n $named ]] || fail "$prog links $lib from $owner, which Depends does not name"
  done < <(readelf -d "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
done

# --- Validators ------------------------------------------------------------------
desktop-file-validate "$work/root/usr/share/applications/$app.desktop" || fail "desktop-file-validate refused the entry"
grep -qx 'Name\[zh_CN\]=澄砚文具销售管理系统' "$work/root/usr/share/applications/$app.desktop" || fail "no Chinese name"
grep -Eq '^Categories=(.*;)?Office;' "$work/root/usr/share/applications/$app.desktop" || fail "not in the Office category"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$app.metainfo.xml" || fail "appstreamcli refused the metadata"
for page in chengyan chengyan-admin; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$work/root/usr/share/man/man1/$page.1.gz" >"$work/man.out" 2>"$work/man.err" \
    || fail "man cannot show $page.1"
  [[ ! -s $work/man.err ]] || { cat "$work/man.err"; fail "man warns about $page.1"; }
  grep -q "$page" "$work/man.out" || fail "$page.1 does not name $page"
done
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.out" 2>&1 || {
  cat "$work/lintian.out"
  fail "lintian reports errors"
}
cat "$work/lintian.out"

# --- It runs from where it was unpacked ------------------------------------------------
data=$work/shop
"$work/root/usr/bin/chengyan-admin" init --data-dir "$data" --company 测试文具店 >"$work/init.out" 2>&1 \
  || { cat "$work/init.out"; fail "chengyan-admin init failed from the package"; }
cat "$work/init.out"
grep -q '公司名称：测试文具店' "$work/init.out" || fail "init did not report the company"
[[ -s $data/data/data.db ]] || fail "init wrote no database"
"$work/root/usr/bin/chengyan-admin" log --data-dir "$data" --lines 5 >"$work/log.out" || fail "chengyan-admin log failed"
grep -q 'chengyan-admin .* init' "$work/log.out" || { cat "$work/log.out"; fail "the log does not show the init"; }
echo "PASS: $(basename "$deb"), $(wc -l <"$work/files") entries, runs from an extracted root"
