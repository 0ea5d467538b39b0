#!/usr/bin/env bash
# netns.sh COMMAND...: runs COMMAND in a new private network namespace where only loopback exists:
# lo up with multicast on and 224.0.0.0/4 routed to it, so discovery's multicast path works and no
# packet can leave the machine. ctest starts every test through it, so tests that run in parallel
# never see each other's devices.
set -euo pipefail
if [ "${1:-}" != "--inside" ]; then
  flags=-n
  [ "$(id -u)" -eq 0 ] || flags=-rn
  exec unshare "$flags" "$0" --inside "$@"
fi
shift
ip link set lo up
ip link set lo multicast on
ip route add 224.0.0.0/4 dev lo
# ICMP echo without privileges (ping sockets) for this namespace's own group.
echo "$(id -g) $(id -g)" >/proc/sys/net/ipv4/ping_group_range 2>/dev/null || true
exec "$@"
