#!/usr/bin/env bash
# A throw-away CUPS server for the printer tests, like the PostgreSQL one:
# its own configuration folder, a loopback port, a raw queue for receipts,
# and a thermal label printer queue (CUPS's own Zebra ZPL driver, 203 dpi)
# for the price tags. Debian's cupsd 2.4 finishes jobs of a file: device
# without writing the file, so each queue's device is the one-line backend
# "tofile:", which copies the job into the named file.
#   cups_server.sh start DIR PORT   prints the variables the tests read
#   cups_server.sh stop DIR
set -euo pipefail
cmd=${1:?start|stop}
dir=${2:?folder}
queue=chengyan-receipts
labels=chengyan-labels

case "$cmd" in
start)
  port=${3:?port}
  command -v cupsd >/dev/null && command -v lpadmin >/dev/null || { echo "cupsd or lpadmin missing" >&2; exit 1; }
  mkdir -p "$dir"/{spool/tmp,cache,state,log,out,ppd,bin/backend}
  for sub in cgi-bin daemon driver filter monitor notifier; do
    [ -e "/usr/lib/cups/$sub" ] && ln -sfn "/usr/lib/cups/$sub" "$dir/bin/$sub"
  done
  cat >"$dir/bin/backend/tofile" <<'SH'
#!/bin/sh
# tofile:/path - copies the job (argument 6, else standard input) into /path.
[ $# -eq 0 ] && { echo 'direct tofile "Unknown" "Copy to a file"'; exit 0; }
out=${DEVICE_URI#tofile:}
if [ -n "$6" ]; then cat "$6" >"$out.part"; else cat >"$out.part"; fi && mv "$out.part" "$out"
SH
  chmod 0755 "$dir/bin" "$dir/bin/backend" "$dir/bin/backend/tofile"
  chmod 0777 "$dir/out"
  chmod 0755 "$dir"
  cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
ServerBin $dir/bin
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice Yes
Printcap $dir/printcap
CONF
  cat >"$dir/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
LogLevel ${CHENGYAN_CUPS_LOGLEVEL:-warn}
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
  echo $! >"$dir/cupsd.pid"
  for _ in $(seq 50); do
    (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.2
  done
  lpadmin -h "127.0.0.1:$port" -p "$queue" -E -v "tofile:$dir/out/receipt.bin" >/dev/null
  # lpadmin warns that PPD drivers are deprecated; only a failure is shown.
  lpadmin -h "127.0.0.1:$port" -p "$labels" -E -v "tofile:$dir/out/labels.zpl" -m drv:///sample.drv/zebra.ppd \
    >/dev/null 2>"$dir/log/lpadmin.err" || { cat "$dir/log/lpadmin.err" >&2; exit 1; }
  echo "CUPS_SERVER=127.0.0.1:$port"
  echo "CHENGYAN_TEST_CUPS_QUEUE=$queue"
  echo "CHENGYAN_TEST_CUPS_OUTPUT=$dir/out/receipt.bin"
  echo "CHENGYAN_TEST_CUPS_LABEL_QUEUE=$labels"
  echo "CHENGYAN_TEST_CUPS_LABEL_OUTPUT=$dir/out/labels.zpl"
  ;;
stop)
  if [ -f "$dir/cupsd.pid" ]; then
    pid=$(cat "$dir/cupsd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start DIR PORT | stop DIR" >&2
  exit 2
  ;;
esac
