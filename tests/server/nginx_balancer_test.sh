#!/usr/bin/env bash
# The sample load balancer in server/deploy/nginx-ranking.conf, as shipped but for its ports
# and certificate: nginx ends TLS on loopback in front of two ame-ranking-server processes on
# one PostgreSQL (the test run's, from tests/server/postgres_fixture.sh). Checks that plain
# HTTP is sent on to HTTPS, that records made and changed through the one address are
# served by both servers, and that when one server stops the other takes every request.
#
#   tests/server/nginx_balancer_test.sh SERVER_BINARY     (AME_TEST_POSTGRES_FILE: connection file)
set -euo pipefail
server=${1:?the ame-ranking-server binary}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "nginx_balancer_test: $*" >&2; exit 1; }

command -v nginx >/dev/null || fail "nginx is not installed (tools/setup.sh installs the nginx package)"
command -v openssl >/dev/null || fail "openssl is not installed"
conninfo_file=${AME_TEST_POSTGRES_FILE:?AME_TEST_POSTGRES_FILE names the test PostgreSQL}
[ -s "$conninfo_file" ] || fail "no PostgreSQL for the tests: $conninfo_file is missing (postgres_start failed)"
base=$(cat "$conninfo_file")

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  local port
  for _ in $(seq 50); do
    port=$((20000 + RANDOM % 12000))  # below the range the system hands out to connections
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
  fail "no free port"
}

schema="nginx_$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
psql -q "$base" -c "CREATE SCHEMA $schema" >/dev/null
db="$base?options=-csearch_path%3D$schema"
printf 'operator-key\n' > "$work/operator.key"
chmod 600 "$work/operator.key"

# Starts a server in this shell on a free port; sets $port and $pid.
start_server() {
  local log=$1
  : > "$log"  # there before the server writes to it
  # As behind any proxy: the client is the address nginx forwards for (here loopback too, so
  # the create limit is off for the test's 31 records).
  AME_RANKING_KEY=app-key "$server" --listen 127.0.0.1 --port 0 --db "$db" --threads 16 \
    --operator-key-file "$work/operator.key" --trusted-proxy 127.0.0.1 --connections-per-address 0 \
    --creates-per-minute 0 > "$log" 2>&1 &
  pid=$!
  pids+=("$pid")
  port=
  for _ in $(seq 200); do
    port=$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log" || true)
    [ -n "$port" ] && break
    sleep 0.05
  done
  [ -n "$port" ] || { cat "$log" >&2; fail "a server did not start"; }
}
start_server "$work/a.log"; port_a=$port; pid_a=$pid
start_server "$work/b.log"; port_b=$port

# The shipped site with the test's ports and a certificate of its own.
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=ranking.example.com \
  -addext subjectAltName=DNS:ranking.example.com -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
mkdir -p "$work/tmp"
chmod 777 "$work/tmp"
# Writes the configuration for $http_port and $https_port.
configure() {
  sed -e "s/127\.0\.0\.1:8787/127.0.0.1:$port_a/; s/127\.0\.0\.1:8788/127.0.0.1:$port_b/" \
      -e "s/^\( *\)listen 80;/\1listen 127.0.0.1:$http_port;/; s/^\( *\)listen 443 ssl/\1listen 127.0.0.1:$https_port ssl/" \
      -e '/listen \[::\]/d' \
      -e "s|/etc/letsencrypt/live/ranking.example.com/fullchain.pem|$work/cert.pem|" \
      -e "s|/etc/letsencrypt/live/ranking.example.com/privkey.pem|$work/key.pem|" \
      "$source_dir/server/deploy/nginx-ranking.conf" > "$work/site.conf"
  grep -q "127.0.0.1:$port_a" "$work/site.conf" && grep -q "127.0.0.1:$https_port ssl" "$work/site.conf" ||
    fail "the sample no longer has the lines this test fills in"
  cat > "$work/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log warn;
$( [ "$(id -u)" -eq 0 ] && echo "user root;" )
events { worker_connections 256; }
http {
  log_format upstream '\$upstream_addr \$status';
  access_log $work/access.log upstream;
  client_body_temp_path $work/tmp/body;
  proxy_temp_path $work/tmp/proxy;
  fastcgi_temp_path $work/tmp/fastcgi;
  uwsgi_temp_path $work/tmp/uwsgi;
  scgi_temp_path $work/tmp/scgi;
  include $work/site.conf;
}
CONF
  nginx -t -q -c "$work/nginx.conf" -p "$work" 2>"$work/nginx-t.txt" || { cat "$work/nginx-t.txt" >&2; fail "nginx refuses the sample"; }
}
# A port found free may be taken before nginx binds it: then again on two others.
nginx_pid=
for _ in 1 2 3 4 5; do
  http_port=$(free_port)
  https_port=$(free_port)
  configure
  nginx -c "$work/nginx.conf" -p "$work" 2>>"$work/error.log" &
  nginx_pid=$!
  for _ in $(seq 100); do
    kill -0 "$nginx_pid" 2>/dev/null || break
    (exec 3<>"/dev/tcp/127.0.0.1/$https_port") 2>/dev/null && break
    sleep 0.05
  done
  kill -0 "$nginx_pid" 2>/dev/null && break
  wait "$nginx_pid" 2>/dev/null || true
  nginx_pid=
done
[ -n "$nginx_pid" ] || { cat "$work/error.log" >&2; fail "nginx did not start"; }
pids+=("$nginx_pid")

https="https://ranking.example.com:$https_port"
call() {  # METHOD PATH [BODY] [KEY]: prints the status, then the body
  local key=${4:-app-key}
  curl -sS --resolve "ranking.example.com:$https_port:127.0.0.1" --cacert "$work/cert.pem" -o "$work/body" \
    -w '%{http_code}' -X "$1" -H "X-Ame-Application-Key: $key" ${3:+-d "$3"} "$https$2"
  echo
  cat "$work/body"
}
for _ in $(seq 100); do
  [ "$(call GET / 2>/dev/null | head -1)" = 200 ] && break
  sleep 0.05
done
[ "$(call GET / | head -1)" = 200 ] || { cat "$work/error.log" >&2; fail "nginx does not answer over TLS"; }

redirect=$(curl -sS -o /dev/null -w '%{http_code} %{redirect_url}' -H 'Host: ranking.example.com' \
  "http://127.0.0.1:$http_port/classes/Zikan")
[ "$redirect" = "301 https://ranking.example.com/classes/Zikan" ] || fail "plain HTTP answered '$redirect', not a redirect to HTTPS"

made=$(call POST /classes/Zikan '{"SoZikan":100}')
[ "$(echo "$made" | head -1)" = 201 ] || fail "create through nginx: $made"
id=$(echo "$made" | sed -n 's/.*"objectId":"\([A-Za-z0-9_-]*\)".*/\1/p')
for value in 101 102 103 104 105 106; do
  answer=$(call PUT "/classes/Zikan/$id" "{\"SoZikan\":$value}")
  [ "$(echo "$answer" | head -1)" = 200 ] || fail "update to $value through nginx: $answer"
done
for _ in $(seq 20); do
  [ "$(call POST /classes/Zikan '{"SoZikan":1}' | head -1)" = 201 ] || fail "a create through nginx failed"
done
grep -q "127.0.0.1:$port_a 20" "$work/access.log" && grep -q "127.0.0.1:$port_b 20" "$work/access.log" ||
  { cat "$work/access.log" >&2; fail "the requests did not reach both servers"; }

# One server stops: the other takes every request.
kill "$pid_a"
wait "$pid_a" 2>/dev/null || true
for _ in $(seq 10); do
  [ "$(call POST /classes/Zikan '{"SoZikan":1}' | head -1)" = 201 ] || fail "a create failed with one server down"
done
[ "$(call PUT "/classes/Zikan/$id" '{"SoZikan":107}' | head -1)" = 200 ] || fail "update with one server down"
listed=$(call GET '/classes/Zikan?limit=100' '' operator-key)
rows=$(echo "$listed" | tail -1 | grep -o '"objectId"' | wc -l)
[ "$rows" -eq 31 ] || fail "expected 31 records, the listing has $rows: $listed"
echo "$listed" | tail -1 | grep -q "\"SoZikan\":107,\"objectId\":\"$id\",\"rank\":1" || fail "the first record is not at 107: $listed"
echo "nginx balanced over two servers on one PostgreSQL, over TLS; one server down, the other served all"
