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
exec "$@"
