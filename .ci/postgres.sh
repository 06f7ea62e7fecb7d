#!/usr/bin/env bash
# Makes sure a PostgreSQL server runs for the tests that need one and prints
# the libpq connection string of the test database on standard output.
#
# The cluster is Debian's "<version> pelorn" (made by pg_createcluster when
# missing, started when down); the tests log in over the local socket as the
# operating-system user who runs them (peer authentication: no password
# anywhere), as a role that owns the database "pelorn_test".
# PELORN_TEST_PG already set: that server is used as it is.
set -euo pipefail

say() { echo "postgres.sh: $*" >&2; }

if [ -n "${PELORN_TEST_PG:-}" ]; then
  printf '%s\n' "$PELORN_TEST_PG"
  exit 0
fi

if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo -n"; fi

if ! command -v pg_createcluster >/dev/null 2>&1 || ! ls /usr/lib/postgresql/*/bin/postgres >/dev/null 2>&1; then
  say "installing postgresql"
  $SUDO apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends postgresql >&2
fi

version="$(ls /usr/lib/postgresql | sort -V | tail -n 1)"
cluster=pelorn
if ! pg_lsclusters -h | awk -v v="$version" -v c="$cluster" '$1 == v && $2 == c { found = 1 } END { exit !found }'; then
  say "creating cluster $version/$cluster"
  $SUDO pg_createcluster "$version" "$cluster" -e UTF8 --locale C.UTF-8 >&2
fi
status="$(pg_lsclusters -h | awk -v v="$version" -v c="$cluster" '$1 == v && $2 == c { print $4 }')"
if [ "$status" != online ]; then
  say "starting cluster $version/$cluster"
  $SUDO pg_ctlcluster "$version" "$cluster" start >&2
fi
port="$(pg_lsclusters -h | awk -v v="$version" -v c="$cluster" '$1 == v && $2 == c { print $3 }')"
socket=/var/run/postgresql

for _ in $(seq 1 30); do
  pg_isready -q -h "$socket" -p "$port" && break
  sleep 1
done
pg_isready -q -h "$socket" -p "$port" || { say "server on port $port does not answer"; exit 1; }

user="$(id -un)"
admin() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- psql -X -q -h "$socket" -p "$port" -d postgres -v ON_ERROR_STOP=1 "$@"
  else sudo -n -u postgres psql -X -q -h "$socket" -p "$port" -d postgres -v ON_ERROR_STOP=1 "$@"; fi
}
if [ "$(admin -tAc "select 1 from pg_roles where rolname = '$user'")" != 1 ]; then
  say "creating role $user"
  admin -c "create role \"$user\" login" >&2
fi
if [ "$(admin -tAc "select 1 from pg_database where datname = 'pelorn_test'")" != 1 ]; then
  say "creating database pelorn_test"
  admin -c "create database pelorn_test owner \"$user\" encoding 'UTF8' template template0" >&2
fi

# The cluster holds only throwaway test schemas: it need not survive a crash,
# so it does not wait for the disk on every commit.
if [ "$(admin -tAc "show fsync")" != off ]; then
  say "turning off durability of the test cluster"
  admin -c "alter system set fsync = off" -c "alter system set synchronous_commit = off" \
        -c "alter system set full_page_writes = off" -c "select pg_reload_conf()" >&2
fi

printf 'host=%s port=%s dbname=pelorn_test\n' "$socket" "$port"
