#!/usr/bin/env bash
# The tool's archive against the virtual scale: a read, then a read after the
# scale's memory wrapped, keep every record once; an exported CSV passes
# sha256sum -c; a mass changed by hand in the archive makes verify fail
# naming that record. The archive and the settings live in a temporary folder.
# Usage: cli_archive_test.sh CLI SIMULATOR [SERVER_HOLDER]
# With SERVER_HOLDER (the archive tests' postgres_server_holder) the archive
# is a database of a PostgreSQL server of the test's own, named in the
# settings as a plant names its archive; else the default SQLite file.
set -uo pipefail
cli=$1
sim=$2
holder=${3:-}
source "$(dirname "$0")/virtual_scale_session.sh"
cd "$work"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
settings=$work/config/ZEFO/ScaleManager.conf

if [ -n "$holder" ]; then
  # The holder keeps its server until its input ends: when this script ends,
  # whichever way.
  mkfifo server.in
  "$holder" "$settings" <server.in >server.out 2>server.err &
  server=$!
  exec {keep}>server.in
  for _ in $(seq 1800); do
    [ "$(wc -l <server.out)" -ge 2 ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  if [ "$(wc -l <server.out)" -lt 2 ]; then
    wait "$server"
    if [ $? = 77 ] && [ -z "${ZEFO_REQUIRE_POSTGRES:-}" ]; then
      echo "PostgreSQL is not installed: skipped"
      exit 77
    fi
    echo "the test's PostgreSQL server did not start: $(cat server.err)" >&2
    exit 1
  fi
  serverFolder=$(sed -n 1p server.out)
  serverPrograms=$(sed -n 2p server.out)
fi

# Runs one SQL statement on the archive, behind the tool's back.
by_hand() {
  if [ -n "$holder" ]; then
    setting() { sed -n "s/^$1=//p" "$settings"; }
    PGPASSWORD=$(head -n 1 "$serverFolder/password") "$serverPrograms/psql" -X -q -v ON_ERROR_STOP=1 \
      -h "$(setting Host)" -p "$(setting Port)" -U "$(setting User)" -d "$(setting Name)" -c "$1"
  else
    python3 - "$work/data/ZEFO/ScaleManager/archive.sqlite" "$1" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute(sys.argv[2])
db.commit()
PY
  fi
}

# Record lines FIRST..LAST, newest first as the scale lists them; each
# record's content depends on its number alone, so both memories agree.
records() {
  for ((n = $2; n >= $1; n--)); do
    printf '%d;2024-%02d-%02d;%02d:%02d:%02d;%d;OP%d;PROD%d;%d.%03d;%d.%03d;0.250;kg;3;%d\n' \
      "$n" $((1 + n / 600 % 12)) $((1 + n / 24 % 28)) $((n % 24)) $((n % 60)) $((n * 7 % 60)) \
      "$n" $((n % 5)) $((n % 9)) $((n / 3)) $((n * 37 % 1000)) $((n / 3)) $((n * 37 % 1000 + 250 < 1000 ? n * 37 % 1000 + 250 : n * 37 % 1000 - 750)) $((n % 4 != 0))
  done
}
records 1 1000 >first.txt
records 501 1500 >wrapped.txt
start_sim first --tcp 127.0.0.1:0 --records-file first.txt
first=127.0.0.1:$port
start_sim wrapped --tcp 127.0.0.1:0 --records-file wrapped.txt
wrapped=127.0.0.1:$port

# A read of records 1 to 1000, then one of 501 to 1500 after the memory wrapped.
"$cli" --eth "$first" read --archive -o first.csv 2>note1.txt || fail "the first read failed: $(cat note1.txt)"
grep -q '^1000 new records archived, 0 already known$' note1.txt || fail "first read's note: $(cat note1.txt)"
"$cli" --eth "$wrapped" read --archive -o wrapped.csv 2>note2.txt || fail "the second read failed: $(cat note2.txt)"
grep -q '^500 new records archived, 500 already known$' note2.txt || fail "second read's note: $(cat note2.txt)"
"$cli" archive scales >scales.txt || fail "archive scales failed"
serial=$(awk -F'\t' 'NR == 2 { print $2 }' scales.txt)
[ "$(awk -F'\t' 'NR == 2 { print $3, $4, $5 }' scales.txt)" = "1500 0 2" ] ||
  fail "one scale with 1500 records, no conflicts, two imports: $(cat scales.txt)"
[ -f first.csv.sha256 ] && (sha256sum -c --strict first.csv.sha256 >/dev/null) || fail "read -o first.csv: no valid first.csv.sha256"

# The export: every archived record once, oldest first, and its checksum.
mkdir out
"$cli" -q archive export --scale "$serial" --lang en -o out/archive.csv || fail "archive export failed"
[ "$(wc -l <out/archive.csv)" = 1501 ] || fail "export: $(wc -l <out/archive.csv) lines, want a title and 1500 records"
[ "$(sed -n '2s/;.*//p' out/archive.csv)" = 1 ] || fail "export does not begin with record 1: $(sed -n 2p out/archive.csv)"
[ "$(cut -d';' -f1 out/archive.csv | sort -u | wc -l)" = 1501 ] || fail "export holds a record twice"
(cd out && sha256sum -c --strict archive.csv.sha256) >/dev/null || fail "sha256sum -c rejects the export"
"$cli" archive export --scale 99 -o none.csv 2>err.txt
[ $? = 1 ] && grep -q 'holds no scale 99' err.txt || fail "export of an unknown scale: $(cat err.txt)"
[ ! -e none.csv ] || fail "export of an unknown scale left a file"
"$cli" archive export -o none.csv 2>/dev/null
[ $? = 2 ] || fail "export without --scale is a usage error"

# Verification: intact, then broken by a record count and by a mass changed
# by hand.
"$cli" archive verify >verify.txt || fail "verify of an untouched archive failed: $(cat verify.txt)"
by_hand "UPDATE scales SET record_count = record_count + 1" || fail "could not change the archive by hand"
"$cli" archive verify --scale "$serial" >verify.txt
[ $? = 1 ] || fail "verify after a count changed by hand did not fail"
grep -q ": BROKEN at archive position 1501: the chain ends after 1500 records" verify.txt ||
  fail "verify does not name the chain's end: $(cat verify.txt)"
by_hand "UPDATE scales SET record_count = record_count - 1" || fail "could not change the archive by hand"
by_hand "UPDATE records SET net = net + 1 WHERE record_number = 777" || fail "could not change the archive by hand"
"$cli" archive verify --scale "$serial" >verify.txt
[ $? = 1 ] || fail "verify after a hand edit did not fail"
grep -q ": BROKEN at record 777 of " verify.txt || fail "verify does not name record 777: $(cat verify.txt)"

# A scale set up in Windows-1250: the archive keeps its bytes, its export
# reads them as Polish, and the same record read again with one byte
# changed is a conflict, although neither byte is UTF-8.
printf '2;2024-06-28;10:00:02;2;\xa3\xf3d\x9f;M\xb9ka;1.000;1.250;0.250;kg;3;1\n1;2024-06-28;10:00:01;1;OP1;P1;1.000;1.250;0.250;kg;3;1\n' >polish1.txt
sed 's/M\xb9ka/M\xeaka/' polish1.txt >polish2.txt
start_sim polish1 --tcp 127.0.0.1:0 --records-file polish1.txt --type PL600
polish1=127.0.0.1:$port
start_sim polish2 --tcp 127.0.0.1:0 --records-file polish2.txt --type PL600
polish2=127.0.0.1:$port
"$cli" --eth "$polish1" read --archive -o polish1.csv 2>note3.txt || fail "the Polish read failed: $(cat note3.txt)"
grep -q '^2 new records archived, 0 already known$' note3.txt || fail "Polish read's note: $(cat note3.txt)"
"$cli" --eth "$polish2" read --archive -o polish2.csv 2>note4.txt || fail "the changed Polish read failed: $(cat note4.txt)"
grep -q '^0 new records archived, 1 already known, 1 differing' note4.txt || fail "a changed byte is no conflict: $(cat note4.txt)"
"$cli" -q archive export --scale 4107232 --type PL600 --format jsonl -o polish.jsonl || fail "export of the Polish scale failed"
grep -q '"userId":"Łódź","productId":"Mąka"' polish.jsonl || fail "export does not read Windows-1250: $(cat polish.jsonl)"
grep -q '"productId":"Męka"' polish.jsonl || fail "export lacks the conflicting record: $(cat polish.jsonl)"
"$cli" archive verify --scale 4107232 --type PL600 >verify.txt || fail "the Polish scale's chain: $(cat verify.txt)"
if [ -z "$holder" ]; then
  /usr/bin/python3 - "$work/data/ZEFO/ScaleManager/archive.sqlite" <<'PY' || fail "the archive does not hold the bytes sent"
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
rows = db.execute("SELECT r.product_id, r.product_id_bytes FROM records r JOIN scales s ON s.id = r.scale_id "
                  "WHERE s.scale_type = 'PL600' AND r.record_number = 2 ORDER BY r.position").fetchall()
assert rows == [("Mąka", b"M\xb9ka"), ("Męka", b"M\xeaka")], rows
PY
fi

# A file that fails once the records are read (a full disk) keeps them
# neither from the archive nor silent about where they are.
start_sim full --tcp 127.0.0.1:0 --records-file polish1.txt --type FULL600
full=127.0.0.1:$port
"$cli" --eth "$full" read -o /dev/full 2>err.txt
[ $? = 1 ] && ! grep -q 'archived' err.txt || fail "a failed file without --archive: $(cat err.txt)"
"$cli" --eth "$full" read --archive -o /dev/full 2>err.txt
[ $? = 1 ] || fail "read --archive into a full disk did not fail"
grep -q '^2 new records archived, 0 already known$' err.txt &&
  grep -q 'cannot write the records to /dev/full: .*; the records are archived$' err.txt ||
  fail "read --archive into a full disk: $(cat err.txt)"
"$cli" archive verify --scale 4107232 --type FULL600 >verify.txt && grep -q ': 2 records' verify.txt ||
  fail "the records of a read into a full disk are not archived: $(cat verify.txt)"

if ((failures)); then
  echo "$failures failures" >&2
  exit 1
fi
echo "all archive checks passed"
