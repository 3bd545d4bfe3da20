#!/usr/bin/env bash
# The command-line tool against the virtual scale: each command's main path
# and its failure path, wrong uses with their exit status, reads into files
# that appear only when complete, the progress bar only on a terminal,
# Ctrl-C and a hang-up during a read, hostile scales, IPv6.
# Usage: cli_test.sh CLI SIMULATOR FAKE_D2XX_DRIVER
set -uo pipefail
cli=$1
sim=$2
driver=$3
source "$(dirname "$0")/virtual_scale_session.sh"
cd "$work"

# The module's service port is fixed: this run takes a loopback address of its own.
module_address=127.0.10.$((1 + $$ % 250))
start_sim good --tcp 127.0.0.1:0 --records 1000 --pty
good=127.0.0.1:$port
good_pty=$pty
start_sim module --tcp "$module_address:0" --module "$module_address" --records 3
with_module=$module_address:$port
start_sim silent --tcp 127.0.0.1:0 --fault-never-answer
silent=127.0.0.1:$port
start_sim stops --tcp 127.0.0.1:0 --records 1000 --fault-stop-after 400
stops=127.0.0.1:$port
closed=127.0.0.1:$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
# Something that answers, but is no scale: a web server's reply to anything.
python3 - >"$work/web.port" <<'PY' &
import socket, sys
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(5)
print(server.getsockname()[1], flush=True)
while True:
    connection, _ = server.accept()
    connection.recv(100)
    connection.sendall(b"HTTP/1.1 400 Bad Request\r\nServer: nginx\r\nContent-Type: text/html\r\n\r\n<html></html>\r\n")
    connection.close()
PY
pids+=($!)
for _ in $(seq 50); do [ -s "$work/web.port" ] && break; sleep 0.1; done
web=127.0.0.1:$(cat "$work/web.port")

# The virtual scale on IPv6 only, by TCP and by UDP.
start_sim ipv6 --tcp '[::1]:0' --udp '[::1]:0' --records 1000
good6=[::1]:$port
udp6=[::1]:$(sed -n 's/^udp \[::1\]:\([0-9]*\)$/\1/p' "$work/ipv6.out")

# Scales that misbehave on purpose, each on a port of its own: one trickles
# a byte every 90 ms and never ends its line, from the start or after a
# header of 3 records; one announces -1 records; two answer Sx3 with a line
# of text or an empty line.
python3 - >"$work/hostile.ports" <<'PY' &
import socket, sys, threading, time
HEADER = b"Type: ZS600\r\nSerial: 123\r\nDate: 2024-01-01\r\n"
# The pace is what the read is tested against: a byte every 90 ms keeps
# restarting a 200 ms silence time-out, so only an overall bound ends it.
def trickle(connection):
    while True:
        connection.sendall(b"x")
        time.sleep(0.09)
# Holds the connection until the tool lets it go, so that the answer is
# read before the scale hangs up.
def until_closed(connection):
    while connection.recv(100):
        pass
def serve(server, mode):
    while True:
        connection, _ = server.accept()
        try:
            request = connection.recv(100)
            if mode == "trickle":
                trickle(connection)
            elif mode == "trickle-record":
                connection.sendall(HEADER + b"Records: 3\r\nREC_ID;TIME\r\n")
                connection.recv(100)
                trickle(connection)
            elif mode == "minus-one":
                connection.sendall(HEADER + b"Records: -1\r\nREC_ID;TIME\r\n")
                until_closed(connection)
            elif mode == "text":
                connection.sendall(b"xxxxxxxxxxxxxx\r\n")
                until_closed(connection)
            elif mode == "empty":
                connection.sendall(b"\r\n")
                until_closed(connection)
        except OSError:
            pass
        connection.close()
ports = []
for mode in ["trickle", "trickle-record", "minus-one", "text", "empty"]:
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(5)
    ports.append(str(server.getsockname()[1]))
    threading.Thread(target=serve, args=(server, mode), daemon=True).start()
print(" ".join(ports), flush=True)
threading.Event().wait()
PY
pids+=($!)
for _ in $(seq 50); do [ -s "$work/hostile.ports" ] && break; sleep 0.1; done
read -r trickle_port trickle_record_port minus_one_port text_port empty_port <"$work/hostile.ports"
trickling=127.0.0.1:$trickle_port
trickling_record=127.0.0.1:$trickle_record_port
minus_one=127.0.0.1:$minus_one_port
texty=127.0.0.1:$text_port
empty=127.0.0.1:$empty_port
mkdir "$work/folder" "$work/folder.csv.sha256"

export ZEFOSCALE_COMPORTS="COM7=$good_pty"

# Each case: label | exit status | what standard output holds | what standard
# error holds (extended regular expressions; "-" checks nothing) | arguments.
while IFS='|' read -r label status out err args; do
  [ -n "$label" ] || continue
  eval "set -- $args"
  timeout 60 "$cli" "$@" >"$work/case.out" 2>"$work/case.err"
  got=$?
  [ "$got" = "$status" ] || fail "$label: exit status $got, wanted $status: $(cat "$work/case.err")"
  [ "$out" = - ] || grep -Eq -- "$out" "$work/case.out" || fail "$label: output lacks /$out/: $(cat "$work/case.out")"
  [ "$err" = - ] || grep -Eq -- "$err" "$work/case.err" || fail "$label: errors lack /$err/: $(cat "$work/case.err")"
  # A wrong use or a failure says why in one line, after the tool's name.
  if [ "$got" != 0 ]; then grep -q '^zefoscale-cli: ' "$work/case.err" || fail "$label: no reason given"; fi
done <<CASES
info|0|^serial number: [1-9][0-9]*$|-|--eth $good info
info from a silent scale|1|-|no answer to SW9 within 300 ms|--eth $silent --timeout 300 info
info from a web server|1|-|no device information|--eth $web --timeout 300 info
info by host name|0|^type: |-|--eth localhost:${good#*:} info
info on a COM number|0|^type: |-|--com 7 info
info on a device path|0|^type: |-|--com $good_pty info
weigh|0|^-?[0-9.]+( [a-z]+)? (un)?stable|-|--eth $good weigh
weigh from a silent scale|1|-|did not answer Sx3|--eth $silent --timeout 300 weigh
st|0|^acknowledged$|-|--eth $good st
sz|0|^acknowledged$|-|--eth $good sz
ss|0|^acknowledged$|-|--eth $good ss
sj|0|^acknowledged$|-|--eth $good sj
sl|0|^acknowledged$|-|--eth $good sl 12.5
sh|0|^acknowledged$|-|--eth $good sh 1500
st to a silent scale|1|-|did not acknowledge ST within 300 ms|--eth $silent --timeout 300 st
sl without a number|2|-|sl wants a number|--eth $good sl heavy
sl nan|2|-|sl wants a number|--eth $silent sl nan
sl inf|2|-|sl wants a number|--eth $silent sl inf
sh minus inf|2|-|sh wants a number|--eth $silent sh -inf
weigh from a scale answering text|1|-|holds no weight|--eth $texty --timeout 300 weigh
weigh from a scale answering an empty line|1|-|holds no weight|--eth $empty --timeout 300 weigh
info over IPv6|0|^type: |-|--eth $good6 info
weigh over IPv6 by UDP|0|^-?[0-9.]+( [a-z]+)? (un)?stable|-|--eth $udp6 --udp weigh
two ports|2|-|--eth wants HOST:PORT, IPV4:PORT or \[IPV6\]:PORT|--eth 127.0.0.1:5001:5002 info
IPv6 without brackets|2|-|goes in brackets|--eth ::1:5001 info
IPv6 bracket not closed|2|-|--eth wants HOST:PORT|--eth [::1 info
host name in brackets|2|-|only an IPv6 address goes in brackets|--eth [localhost]:5001 info
no IPv6 address in brackets|2|-|--eth \[1::2::3\]:5001: '1::2::3' is no IPv6 address|--eth [1::2::3]:5001 info
blank in a host name|2|-|--eth wants HOST:PORT|--eth 'scale 1:5001' info
read into a folder|1|-|cannot write folder: Is a directory|--eth $silent read -o folder
info JSON into a folder|1|-|cannot write folder: Is a directory|--eth $silent read -o x.csv --info-json folder
checksum into a folder|1|-|cannot write folder.csv.sha256: Is a directory|--eth $silent read -o folder.csv
info JSON to a full device|1|-|cannot write the device information to /dev/full: No space left|--eth $good read -o /dev/null --info-json /dev/full
header with a negative count|1|-|listing's header has no record count|--eth $minus_one read -o minus.csv
get|0|^${good#*:}$|-|--eth $good get port
get from nobody|1|-|no answer for baud|--eth $good get baud
get an unknown name|2|-|no parameter 'weight'|--eth $good get weight
set|0|^done$|-|--eth $with_module set baud=9600
set refused|1|-|set baud=9600 was refused|--eth $good set baud=9600
module|0|^mac: |-|--eth $with_module module
module without its service channel|1|-|module did not tell|--eth $good module
module on a serial port|2|-|needs the Ethernet connection|--com 7 module
read to a closed port|3|-|could not connect: connection refused|--eth $closed read -o closed.csv
info to a closed port|3|-|could not connect|--eth $closed info
read from a silent scale|1|-|did not answer the listing request|--eth $silent read -o silent.csv
read into a missing folder|1|-|cannot write missing/out.csv|--eth $good read -o missing/out.csv
no connection|2|-|no connection chosen|info
no address|2|-|needs its address: --eth HOST:PORT|--kind eth read
no port|2|-|needs the module's port|--eth 127.0.0.1 read
time-out not a number|2|-|--timeout wants a time-out in milliseconds|--timeout abc --eth $good info
port out of range|2|-|--eth wants a port from 1 to 65535|--eth 127.0.0.1:99999 info
set port out of range|2|-|--set port=99999: the Ethernet connection does not take '99999' for port|--kind eth --set ip=127.0.0.1 --set port=99999 read
set COM not a number|2|-|--set COM=abc: the serial connection does not take 'abc' for COM|--kind serial --set COM=abc info
set an unknown name|2|-|has no parameter 'nonsense'|--kind eth --set nonsense=1 read
COM not a number|2|-|--com wants a COM number|--com abc info
baud not a rate|2|-|--baud wants 1200, 2400|--com 7 --baud 1000 info
parity not a letter|2|-|--parity wants N|--com 7 --parity X info
bits out of range|2|-|--bits wants 7 or 8|--com 7 --bits 9 info
two connections|2|-|already chosen by --com|--com 7 --eth $good info
udp without eth|2|-|--udp belongs to an Ethernet connection|--com 7 --udp info
unknown command|2|-|unknown command 'frobnicate'|--eth $good frobnicate
unknown option|2|-|unknown option --fast|--fast read
no command|2|-|no command given|--eth $good
read format|2|-|--format wants csv, jsonl or tsv|--eth $good read --format xml
read language|2|-|--lang wants pl or en|--eth $good read --lang de
read extra word|2|-|read does not take 'now'|--eth $good read now
help|0|^Usage: zefoscale-cli|-|--help
help of read|0|--keep-partial|-|read --help
help of weigh|0|--stream|-|help weigh
help of a command the tool lacks|2|-|unknown command 'fly'|help fly
CASES

# A scale that trickles bytes without ever ending its line: the read ends
# with status 1 within the bound read --help states, (N + 6) x 4 s for N
# records, whether it trickles from the start or amid the records (3).
for case in "$trickling 0" "$trickling_record 3"; do
  set -- $case
  start=$(date +%s)
  timeout 120 "$cli" --eth "$1" read -o trickle.csv 2>trickle.err
  got=$?
  took=$(($(date +%s) - start))
  [ $got = 1 ] || fail "a trickling scale ($2 records): exit status $got: $(cat trickle.err)"
  [ $took -le $((($2 + 6) * 4)) ] || fail "a trickling scale ($2 records) held the read for $took s"
done
"$cli" read --help | grep -q '(N + 6) x 4 s' || fail "read --help states no bound"

# Every subcommand has its help.
for command in ports info read weigh st sz ss sj sl sh firmware module wifi get set; do
  "$cli" "$command" --help | grep -q "^Usage: zefoscale-cli .*$command" || fail "no help for $command"
done

# A failed read leaves no file under the name asked for, nor a temporary one.
for name in closed.csv silent.csv; do [ ! -e "$name" ] || fail "$name exists after a failed read"; done
[ -z "$(ls -A "$work" | grep '^\.')" ] || fail "temporary files left: $(ls -A "$work")"

# A whole read into a CSV file: the title line and 1000 records, each line
# ending in CR LF; the device information on standard error.
"$cli" --eth "$good" read -o out.csv 2>read.err || fail "read: $(cat read.err)"
[ "$(wc -l <out.csv)" -eq 1001 ] || fail "read wrote $(wc -l <out.csv) lines"
[ "$(grep -c $'\r$' out.csv)" -eq 1001 ] || fail "not every line ends in CR LF"
head -1 out.csv | grep -q '^RecID;Data_Czas;' || fail "Polish titles: $(head -1 out.csv)"
grep -Eq '^type: .*serial number: [0-9]+.*records: 1000$' read.err || fail "device information: $(cat read.err)"
"$cli" --eth "$good" read -o en.csv --lang en -q 2>quiet.err || fail "read in English"
head -1 en.csv | grep -q '^RecID;Date_Time;' || fail "English titles: $(head -1 en.csv)"
[ ! -s quiet.err ] || fail "--quiet printed: $(cat quiet.err)"

# The CSV is the manager's export, checked against its rules rather than
# against the tool's own code: Polish titles, dates as d.MM.yyyy with the
# time left out at midnight, masses rounded to the record's decimals in
# general form with a decimal comma, Tak/Nie, ';' after every value.
LC_ALL=pl_PL.UTF-8 "$cli" --eth "$good" read -o pl.csv -q || fail "read in the Polish locale"
"$cli" --eth "$good" read --format tsv -o fields.tsv -q || fail "read as TSV"
/usr/bin/python3 - pl.csv fields.tsv <<'PY' || fail "the CSV differs from the manager's format"
import sys
from decimal import Decimal, ROUND_HALF_UP
csv_path, tsv_path = sys.argv[1], sys.argv[2]
lines = open(csv_path, "rb").read().decode("utf-8").split("\r\n")
assert lines[-1] == "", "no CR LF after the last line"
rows = [line.split(";") for line in lines[:-1]]
titles = ["RecID", "Data_Czas", "Numer", "ID_uzytkownika", "ID_produktu", "Netto", "Brutto", "Tara", "Jednostka",
          "Stabilnosc", ""]
assert rows[0] == titles, rows[0]
fields = [line.split("\t") for line in open(tsv_path, encoding="utf-8").read().splitlines()][1:]
assert len(fields) == len(rows) - 1
def mass(text):
    value = float(Decimal(text).quantize(Decimal(1).scaleb(-len(text.partition(".")[2])), ROUND_HALF_UP))
    return ("%.15g" % value).replace(".", ",")
for row, f in zip(rows[1:], fields):
    date, _, time = f[1].partition("T")
    year, month, day = date.split("-")
    moment = "%d.%s.%s" % (int(day), month, year) + ("" if time == "00:00:00" else " " + time)
    expected = [f[0], moment, f[2], f[3], f[4], mass(f[5]), mass(f[6]), mass(f[7]), f[8],
                "Tak" if f[10] == "true" else "Nie", ""]
    assert row == expected, (row, expected)
PY

# JSON lines: one object per record, numbers as numbers, ISO 8601 dates.
"$cli" --eth "$good" read --format jsonl -q >records.jsonl || fail "read as JSON lines"
/usr/bin/python3 - records.jsonl <<'PY' || fail "JSON lines: $(head -2 records.jsonl)"
import json, sys, datetime
records = [json.loads(line) for line in open(sys.argv[1])]
assert len(records) == 1000
assert [r["record"] for r in records] == list(range(1, 1001)), "not oldest first"
for r in records:
    assert isinstance(r["net"], (int, float)) and isinstance(r["decimals"], int) and isinstance(r["stable"], bool), r
    datetime.datetime.fromisoformat(r["dateTime"])
PY
"$cli" --eth "$good" read --info-json info.json -o /dev/null 2>info.err || fail "read with --info-json: $(cat info.err)"
/usr/bin/python3 -c 'import json,sys; i=json.load(open("info.json")); assert i["recordCount"]==1000 and i["serialNumber"]>0' ||
  fail "info JSON: $(cat info.json)"
! grep -q '^type:' info.err || fail "device information on standard error despite --info-json"

# A read that fails midway: no file under its name; the records read so far
# in FILE.partial when asked for, and on standard output without -o.
"$cli" --eth "$stops" read -o broken.csv 2>broken.err
[ $? = 1 ] || fail "a broken read did not exit 1"
[ ! -e broken.csv ] || fail "a broken read left broken.csv"
grep -q 'the read failed after [0-9]* of 1000 records' broken.err || fail "broken read: $(cat broken.err)"
grep -q -- '--keep-partial' broken.err || fail "no hint of --keep-partial: $(cat broken.err)"
"$cli" --eth "$stops" read -o broken.csv --keep-partial 2>/dev/null
[ -e broken.csv.partial ] && [ ! -e broken.csv ] || fail "no broken.csv.partial"
kept=$(($(wc -l <broken.csv.partial) - 1))
[ "$kept" -gt 100 ] && [ "$kept" -lt 1000 ] || fail "broken.csv.partial holds $kept records"
"$cli" --eth "$stops" read --format tsv >printed.tsv 2>/dev/null
[ "$(($(wc -l <printed.tsv) - 1))" = "$kept" ] || fail "printed $(wc -l <printed.tsv) lines of a broken read, kept $kept"

# A read over IPv6, by TCP and by UDP, from the virtual scale on ::1.
"$cli" --eth "$good6" read -o six.csv -q || fail "read over IPv6"
[ "$(wc -l <six.csv)" -eq 1001 ] || fail "read over IPv6 wrote $(wc -l <six.csv) lines"
"$cli" --eth "$udp6" --udp read --format jsonl -q >six.jsonl || fail "read over IPv6 by UDP"
[ "$(wc -l <six.jsonl)" -eq 1000 ] || fail "read over IPv6 by UDP wrote $(wc -l <six.jsonl) lines"

# A replaced file keeps its permissions, and so does its checksum; a new
# checksum gets its file's. A symbolic link stays one and the file it names
# holds the records.
printf 'old\n' >private.csv
chmod 600 private.csv
"$cli" --eth "$good" read -o private.csv -q || fail "read over a 0600 file"
[ "$(stat -c %a private.csv private.csv.sha256 | tr '\n' ' ')" = "600 600 " ] ||
  fail "permissions after a read over a 0600 file: $(stat -c '%a %n' private.csv private.csv.sha256)"
chmod 640 private.csv.sha256
"$cli" --eth "$good" read -o private.csv -q || fail "second read over a 0600 file"
[ "$(stat -c %a private.csv.sha256)" = 640 ] || fail "the checksum's permissions: $(stat -c %a private.csv.sha256)"
printf 'old\n' >named.csv
ln -s named.csv link.csv
"$cli" --eth "$good" read -o link.csv -q || fail "read into a symbolic link"
[ -L link.csv ] && [ "$(readlink link.csv)" = named.csv ] || fail "link.csv is no longer a link to named.csv"
[ "$(wc -l <named.csv)" -eq 1001 ] || fail "named.csv holds $(wc -l <named.csv) lines"
sha256sum -c --strict link.csv.sha256 >/dev/null || fail "sha256sum -c rejects link.csv.sha256"

# A name with a line end gets a checksum sha256sum reads back.
"$cli" --eth "$good" read -o $'two\nlines.csv' -q || fail "read into a name with a line end"
sha256sum -c --strict $'two\nlines.csv.sha256' >/dev/null || fail "sha256sum -c rejects the escaped name"

# A file that cannot grow says why, in every format.
for format in csv tsv jsonl; do
  (ulimit -f 16 && "$cli" --eth "$good" read --format "$format" -o "limited.$format" -q) 2>limited.err
  [ $? = 1 ] && grep -q 'File too large' limited.err || fail "a $format file that cannot grow: $(cat limited.err)"
done

# The progress bar: never into a pipe or a file, drawn on a terminal.
grep -q $'\r' read.err && fail "progress drawn into a file: $(od -c read.err | head -3)"
script -qec "$cli --eth $good read -o tty.csv" /dev/null >tty.log || fail "read on a terminal: $(cat tty.log)"
grep -Eq '\[#+ *\] +[0-9]+%' tty.log || fail "no progress bar on a terminal: $(cat tty.log)"

# Ctrl-C ends a read cleanly: exit 130, the records so far kept, nothing
# under the name asked for, and the scale free for the next read.
start_sim slow --tcp 127.0.0.1:0 --records 100000 --delay-ms 2
slow=127.0.0.1:$port
"$cli" --eth "$slow" read -o slow.csv --keep-partial 2>slow.err &
reader=$!
for _ in $(seq 100); do [ -n "$(ls -A | grep '^\.slow')" ] && break; sleep 0.1; done
sleep 2
kill -INT $reader
for _ in $(seq 100); do kill -0 $reader 2>/dev/null || break; sleep 0.1; done
if kill -0 $reader 2>/dev/null; then fail "the read did not end after Ctrl-C"; kill -9 $reader; fi
wait $reader
[ $? = 130 ] || fail "an interrupted read did not exit 130: $(cat slow.err)"
grep -q '^zefoscale-cli: interrupted after [0-9]* of 100000 records; those read are in slow.csv.partial' slow.err ||
  fail "interrupted read: $(cat slow.err)"
[ ! -e slow.csv ] && [ -s slow.csv.partial ] || fail "interrupted read files: $(ls)"
[ "$("$cli" --eth "$slow" st)" = acknowledged ] || fail "the scale is not free after an interrupted read"

# A hang-up during a read leaves no temporary file behind, nor the file.
"$cli" --eth "$slow" read -o hangup.csv 2>/dev/null &
reader=$!
for _ in $(seq 100); do [ -n "$(ls -A | grep '^\.hangup')" ] && break; sleep 0.1; done
kill -HUP $reader
wait $reader
[ -z "$(ls -A | grep '^\.hangup\|^hangup')" ] || fail "a hang-up left: $(ls -A | grep hangup)"

# A stream of readings runs until Ctrl-C, which ends it well.
"$cli" --eth "$good" weigh --stream >stream.out 2>stream.err &
streamer=$!
for _ in $(seq 100); do [ "$(wc -l <stream.out)" -ge 2 ] && break; sleep 0.1; done
kill -INT $streamer
wait $streamer
[ $? = 0 ] || fail "weigh --stream did not end well on Ctrl-C: $(cat stream.err)"
[ "$(grep -Ec '^-?[0-9.]+( [a-z]+)? stable' stream.out)" -ge 2 ] || fail "weigh --stream printed: $(cat stream.out)"

# The port list: a pseudo-terminal mapped as COM7, USB devices with their serial numbers.
ZEFOSCALE_COMPORTS="COM7=$good_pty" "$cli" ports >ports.out 2>/dev/null || fail "ports"
grep -Eq "^COM7 +${good_pty}$" ports.out || fail "ports without COM7: $(cat ports.out)"
ZEFOSCALE_FTD2XX="$driver" ZEFO_FAKE_D2XX_DEVICES=2 "$cli" ports >usb.out || fail "ports with USB devices"
grep -Eq '^USB2 +serial number ZEFO0002$' usb.out || fail "ports without USB2: $(cat usb.out)"

# A scale's texts in its own code page, and a scale that sends terminal
# commands: Windows-1250 reads as Polish, every JSON line parses, and the
# terminal sees the commands only as visible escapes.
printf '3;2024-06-28;10:00:03;3;\xa3\xf3d\x9f;M\xb9ka;1.000;1.250;0.250;kg;3;1\n' >polish.txt
printf '2;2024-06-28;10:00:02;2;q"b\\s\x01\x1b[2J;\xff\xfe;1.000;1.250;0.250;kg;3;1\n' >>polish.txt
printf '1;2024-06-28;10:00:01;1;=HYPERLINK("x");-2+3;1.000;1.250;0.250;kg;3;1\n' >>polish.txt
start_sim hostile --tcp 127.0.0.1:0 --records-file polish.txt --type $'\e]0;PWNED\a\e[2J\e[31mZS600'
hostile=127.0.0.1:$port
"$cli" --eth "$hostile" read --format jsonl -o polish.jsonl 2>polish.err || fail "read of the Polish listing: $(cat polish.err)"
while IFS= read -r line; do
  printf '%s\n' "$line" | /usr/bin/python3 -m json.tool >/dev/null || fail "not JSON: $line"
done <polish.jsonl
grep -q '"userId":"Łódź","productId":"Mąka"' polish.jsonl || fail "Windows-1250 not read as Polish: $(cat polish.jsonl)"
grep -q '"userId":"q\\"b\\\\s\\u0001\\u001b\[2J"' polish.jsonl || fail "quotes and controls not escaped: $(cat polish.jsonl)"
"$cli" --eth "$hostile" --encoding utf-8 read --format jsonl -o utf8.jsonl 2>/dev/null
grep -q '"productId":"M�ka"' utf8.jsonl || fail "--encoding utf-8 does not mark what is no UTF-8: $(cat utf8.jsonl)"
"$cli" --eth "$hostile" --encoding no-such-code read 2>err.txt
[ $? = 2 ] || fail "an unknown encoding is no usage error: $(cat err.txt)"
"$cli" --eth "$hostile" info >info.hostile 2>&1
for out in polish.err info.hostile; do
  grep -q $'\e' "$out" && fail "$out holds a raw escape: $(cat -v "$out")"
  grep -qF '\x1b]0;PWNED\x07\x1b[2J\x1b[31mZS600' "$out" || fail "$out does not show the type's escapes: $(cat -v "$out")"
done
"$cli" --eth "$hostile" read --spreadsheet-safe --excel -o safe.csv 2>/dev/null || fail "a spreadsheet-safe read failed"
head -c 3 safe.csv | od -An -tx1 | grep -q 'ef bb bf' || fail "--excel: no byte-order mark"
grep -qF ';"'"'"'=HYPERLINK(""x"")";'"'"'-2+3;' safe.csv || fail "--spreadsheet-safe: $(cat safe.csv)"
"$cli" --eth "$hostile" read --format tsv --spreadsheet-safe -o safe.tsv 2>/dev/null || fail "a spreadsheet-safe TSV read failed"
grep -qF "	'=HYPERLINK(\"x\")	'-2+3	" safe.tsv || fail "--spreadsheet-safe TSV: $(cat safe.tsv)"
"$cli" --eth "$hostile" read -o plain.csv 2>/dev/null
head -c 3 plain.csv | od -An -tx1 | grep -q 'ef bb bf' && fail "a byte-order mark without --excel"
grep -q ';"=HYPERLINK(""x"")";-2+3;' plain.csv || fail "the CSV changed a formula without --spreadsheet-safe: $(cat plain.csv)"

[ $failures = 0 ] || { echo "$failures failed" >&2; exit 1; }
echo "1 passed, 0 failed"
