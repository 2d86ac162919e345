#!/usr/bin/env bash
# Runs a command with a CUPS scheduler of its own and one cups-pdf queue on
# it, so the spooler tests print through real CUPS on every machine:
#
#   scripts/with-test-printer.sh <build folder> <command...>
#
# The scheduler's configuration, spool, cache, state and logs, and the
# folder cups-pdf writes its PDF files into, lie in <build folder>/test-printer;
# it listens on a free port of 127.0.0.1 only. The command runs with
# CUPS_SERVER naming that port, VELMIRA_TEST_PRINTER naming the queue and
# HOME in that folder (the spooler tests find their jobs in ~/PDF). The
# machine's own scheduler and queues are never asked or changed. The
# scheduler stops when the command ends, however it ends; the command's exit
# status is the script's.
#
# cups-pdf reads its settings from /etc/cups only, a file per queue named by
# its device: the queue's own file is written there for the scheduler's life
# and removed with it. cups-pdf runs as root alone, so this script does too.
set -euo pipefail
if (($# < 2)); then
  echo "usage: $0 <build folder> <command...>" >&2
  exit 2
fi
if (($(id -u) != 0)); then
  echo "$0: cups-pdf prints only for a scheduler run by root" >&2
  exit 2
fi
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
for need in cupsd lpadmin lpstat; do
  command -v "$need" >/dev/null || { echo "$0: $need is missing (scripts/install-deps.sh installs it)" >&2; exit 2; }
done
[[ -e $ppd ]] || { echo "$0: $ppd is missing (printer-driver-cups-pdf)" >&2; exit 2; }

root=$(realpath -m "$1/test-printer")
shift
queue=VelmiraPDF
scheduler=
queue_settings=
command=

stop() {
  if [[ -n $command ]]; then
    # The command's group: the programs it started go with it.
    kill -TERM -- "-$command" 2>/dev/null || kill -TERM "$command" 2>/dev/null || true
    wait "$command" 2>/dev/null || true
  fi
  if [[ -n $scheduler ]]; then
    kill "$scheduler" 2>/dev/null || true
    wait "$scheduler" 2>/dev/null || true
  fi
  [[ -z $queue_settings ]] || rm -f "$queue_settings"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Writes the scheduler's two files for a port: a scheduler that answers
# everything from the loopback without asking who asks, and shares nothing.
configure() {
  local port=$1
  cat >"$root/etc/cupsd.conf" <<EOF
LogLevel info
Listen 127.0.0.1:$port
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  cat >"$root/etc/cups-files.conf" <<EOF
ServerRoot $root/etc
RequestRoot $root/spool
TempDir $root/spool/tmp
CacheDir $root/cache
StateDir $root/state
AccessLog $root/log/access_log
ErrorLog $root/log/error_log
PageLog $root/log/page_log
Printcap $root/state/printcap
SystemGroup root
User lp
Group lp
FileDevice No
EOF
}

# Starts the scheduler on a free port and waits until it answers; a port
# taken in the meantime by another program is tried again with another.
start() {
  local attempt port deadline
  for attempt in 1 2 3 4 5; do
    port=$(free_port)
    configure "$port"
    cupsd -f -c "$root/etc/cupsd.conf" -s "$root/etc/cups-files.conf" &
    scheduler=$!
    deadline=$((SECONDS + 30))
    while kill -0 "$scheduler" 2>/dev/null && ((SECONDS < deadline)); do
      if CUPS_SERVER=127.0.0.1:$port lpstat -r 2>/dev/null | grep -qx 'scheduler is running'; then
        CUPS_SERVER=127.0.0.1:$port
        return 0
      fi
      sleep 0.1
    done
    kill "$scheduler" 2>/dev/null || true
    wait "$scheduler" 2>/dev/null || true
    scheduler=
  done
  echo "$0: the scheduler did not start; its log:" >&2
  cat "$root/log/error_log" >&2 || true
  return 1
}

rm -rf "$root"
mkdir -p "$root"/{etc/ppd,etc/ssl,spool/tmp,cache,state,log,home/PDF,cups-pdf/spool,cups-pdf/log}
# The filters run as the scheduler's own user, who must write here: a job
# they cannot write for fails without a word to the printing program.
chmod 1777 "$root/spool/tmp"
if ! runuser -u lp -- test -w "$root/spool/tmp"; then
  echo "$0: the scheduler's user lp cannot write $root/spool/tmp (is a folder above it closed?)" >&2
  exit 2
fi
start
export CUPS_SERVER
# The device names the queue's own settings file; the port keeps two runs at
# once apart.
device=velmira-test-${CUPS_SERVER##*:}
queue_settings=/etc/cups/cups-pdf-$device.conf
cat >"$queue_settings" <<EOF
Out $root/home/PDF
Spool $root/cups-pdf/spool
Log $root/cups-pdf/log
Grp root
DecodeHexStrings 1
EOF
lpadmin -p "$queue" -E -v "cups-pdf:/$device" -P "$ppd" -o PageSize=A4
# In the background and a group of its own, so that a signal to this script
# reaches the command and everything it started.
VELMIRA_TEST_PRINTER=$queue HOME=$root/home setsid "$@" <&0 &
command=$!
status=0
wait "$command" || status=$?
command=
exit "$status"
