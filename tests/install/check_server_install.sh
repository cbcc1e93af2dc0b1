#!/usr/bin/env bash
# mkinstall --server on the test run's throwaway server: an empty database
# gets the tables and seed lists and the settings point at it; a second run
# keeps it; a database of another program and an unreachable server are
# refused with nothing changed.
set -euo pipefail
build="$1"
if [ -z "${RENTALMGR_TEST_SERVER:-}" ]; then
  echo "SKIP: RENTALMGR_TEST_SERVER is not set (test.sh starts a throwaway server)"
  exit 77
fi
dir=$(mktemp -d)
name="rmtest_install_$$"
admin="$RENTALMGR_TEST_SERVER dbname=postgres"
cleanup() {
  psql "$admin" -qc "DROP DATABASE IF EXISTS $name WITH (FORCE)" >/dev/null 2>&1 || true
  psql "$admin" -qc "DROP DATABASE IF EXISTS ${name}_other WITH (FORCE)" >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT
psql "$admin" -qc "CREATE DATABASE $name" >/dev/null
psql "$admin" -qc "CREATE DATABASE ${name}_other" >/dev/null
conn="$RENTALMGR_TEST_SERVER dbname=$name"
mk="$build/tools/mkinstall"

"$mk" --server "$conn" "$dir/a" >/dev/null
grep -q "^server=\"$conn\"$" "$dir/a/data/rentalmgr.ini" || { echo "settings do not name the server"; exit 1; }
[ "$(psql "$conn" -Atc "SELECT count(*) FROM qc_lx")" -gt 0 ] || { echo "no seed lists"; exit 1; }
psql "$conn" -qc "INSERT INTO cheliangxinxi (\"车牌号码\") VALUES ('苏CA00001')" >/dev/null
"$mk" --server "$conn" "$dir/b" >/dev/null
[ "$(psql "$conn" -Atc "SELECT count(*) FROM cheliangxinxi")" = 1 ] || { echo "a second run changed the data"; exit 1; }
# A database laid out by an earlier version lacks the operators table and
# an index: a further run adds them and keeps the data.
psql "$conn" -qc "DROP TABLE caozuoyuan; DROP INDEX ix_record_number" >/dev/null
"$mk" --server "$conn" "$dir/b" >/dev/null
[ "$(psql "$conn" -Atc "SELECT count(*) FROM caozuoyuan")" = 0 ] || { echo "operators table not added"; exit 1; }
[ "$(psql "$conn" -Atc "SELECT count(*) FROM pg_indexes WHERE indexname = 'ix_record_number'")" = 1 ] || { echo "index not added"; exit 1; }
[ "$(psql "$conn" -Atc "SELECT count(*) FROM cheliangxinxi")" = 1 ] || { echo "adding tables changed the data"; exit 1; }

other="$RENTALMGR_TEST_SERVER dbname=${name}_other"
psql "$other" -qc "CREATE TABLE invoices (a int)" >/dev/null
if "$mk" --server "$other" "$dir/c" 2>/dev/null; then echo "another program's database accepted"; exit 1; fi
[ "$(psql "$other" -Atc "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'")" = 1 ] || { echo "foreign database changed"; exit 1; }
if grep -q "^server=" "$dir/c/data/rentalmgr.ini" 2>/dev/null; then echo "refused server written to the settings"; exit 1; fi
if "$mk" --server "host=/nonexistent port=1 dbname=x" "$dir/d" 2>/dev/null; then echo "unreachable server accepted"; exit 1; fi
echo "server install ok"
