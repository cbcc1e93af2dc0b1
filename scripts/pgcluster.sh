#!/usr/bin/env bash
# A throwaway local PostgreSQL server in one folder, for trying the program
# against a server and for the tests.
#
#   scripts/pgcluster.sh start DIR    makes a new cluster in DIR (which must be
#                                     missing or empty), starts it, creates the
#                                     database rentalmgr and prints its
#                                     connection string as the one line on stdout
#   scripts/pgcluster.sh restart DIR  restarts the server of DIR (same socket)
#   scripts/pgcluster.sh stop DIR     stops it at once and removes DIR
#
# The server listens on a Unix socket in DIR only, never on the network, and
# trusts every local connection to it. Run as root, the server runs as the
# system user rentalmgr-pg (made when missing; PostgreSQL refuses to run as
# root) and root connects as the database superuser "root"; DIR's parent
# folders must then be open to that user. PGCLUSTER_DURABLE=1 at start keeps
# the server's disk syncs at commit (as a real server), for measuring.
set -euo pipefail

owner=rentalmgr-pg
database=rentalmgr

die() { echo "pgcluster: $*" >&2; exit 1; }

usage() { die "usage: $0 start|restart|stop DIR"; }

[ $# -eq 2 ] || usage
command=$1
dir=$(realpath -m -- "$2")

# The newest PostgreSQL Debian has installed.
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
[ -n "$bin" ] && [ -x "$bin/pg_ctl" ] && [ -x "$bin/initdb" ] \
  || die "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/pg_ctl); install the Debian packages postgresql and postgresql-client"

# Runs a server program as the cluster's owner.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    (cd / && runuser -u "$owner" -- "$@")
  else
    "$@"
  fi
}

pgctl() { as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" "$@" >&2; }

server_log_tail() { [ -f "$dir/server.log" ] && tail -n 20 "$dir/server.log" >&2 || true; }

case "$command" in
start)
  if [ -e "$dir" ] && [ -n "$(ls -A "$dir" 2>/dev/null)" ]; then
    die "$dir is not empty; a cluster is made in a new folder"
  fi
  mkdir -p "$dir"
  role=$(id -un)
  if [ "$(id -u)" -eq 0 ]; then
    role=root
    if ! id -u "$owner" >/dev/null 2>&1; then
      useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$owner" \
        || die "cannot create the system user $owner"
    fi
    chown "$owner": "$dir"
    runuser -u "$owner" -- test -w "$dir" \
      || die "$dir cannot be reached by the user $owner; open its parent folders (chmod o+x) or choose another folder"
  fi
  chmod 700 "$dir"
  touch "$dir/.pgcluster"
  [ "$(id -u)" -eq 0 ] && chown "$owner": "$dir/.pgcluster"

  # The port only names the socket file in DIR, so clusters in different
  # folders never clash; one that no local TCP service uses keeps tools
  # that default to TCP from reaching a stranger.
  port=""
  for _ in $(seq 1 50); do
    p=$((20000 + RANDOM % 40000))
    if ! (command -v ss >/dev/null && ss -ltnH "( sport = :$p )" 2>/dev/null | grep -q .); then
      port=$p
      break
    fi
  done
  [ -n "$port" ] || die "no free port number found"

  as_owner "$bin/initdb" -D "$dir/data" -U "$role" -A trust -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; die "initdb failed in $dir"; }
  cat >>"$dir/data/postgresql.conf" <<EOF

# A throwaway cluster: socket only, in its own folder; no durability needed.
listen_addresses = ''
unix_socket_directories = '$dir'
unix_socket_permissions = 0777
port = $port
max_connections = 50
EOF
  # Commits wait for the disk only when asked (PGCLUSTER_DURABLE=1), as a
  # real server's do; tests need no durability.
  if [ -z "${PGCLUSTER_DURABLE:-}" ]; then
    printf 'fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n' >>"$dir/data/postgresql.conf"
  fi
  echo "$port" >"$dir/port"
  pgctl -w -t 60 start || { server_log_tail; die "the server in $dir did not start"; }

  ready=""
  for _ in $(seq 1 100); do
    if "$bin/pg_isready" -q -h "$dir" -p "$port" -U "$role" -d postgres; then
      ready=1
      break
    fi
    sleep 0.1
  done
  [ -n "$ready" ] || { server_log_tail; die "the server in $dir does not accept connections"; }
  "$bin/createdb" -h "$dir" -p "$port" -U "$role" "$database" >&2 \
    || die "cannot create the database $database in $dir"
  echo "host=$dir port=$port dbname=$database user=$role"
  ;;
restart)
  [ -f "$dir/.pgcluster" ] || die "$dir holds no cluster made by this script"
  pgctl -w -t 60 -m fast restart || { server_log_tail; die "the server in $dir did not restart"; }
  ;;
stop)
  [ -e "$dir" ] || exit 0
  [ -f "$dir/.pgcluster" ] || die "$dir holds no cluster made by this script; left as it is"
  if [ -f "$dir/data/postmaster.pid" ]; then
    pgctl -w -t 30 -m fast stop || pgctl -w -m immediate stop || true
  fi
  rm -rf -- "$dir"
  ;;
*)
  usage
  ;;
esac
