#!/usr/bin/env bash
# netns.sh COMMAND...: runs COMMAND in a private network namespace where only loopback exists:
# lo up with multicast on and 224.0.0.0/4 routed to it, so discovery's multicast path works and no
# packet can leave the machine.
set -euo pipefail
if [ "${LANSCOUT_IN_NETNS:-}" != 1 ]; then
  flags=-n
  [ "$(id -u)" -eq 0 ] || flags=-rn
  exec unshare "$flags" env LANSCOUT_IN_NETNS=1 "$0" "$@"
fi
ip link set lo up
ip link set lo multicast on
ip route add 224.0.0.0/4 dev lo
exec "$@"
