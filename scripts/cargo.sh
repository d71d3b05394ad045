#!/usr/bin/env bash
# Runs cargo offline against Debian's crate directory (/usr/share/cargo/registry)
# in place of crates.io. The replacement lives in a private CARGO_HOME under
# target/, so the user's own cargo configuration is neither read nor changed.
# Cargo does not read source replacement from environment variables, hence the
# config file; CARGO_HOME is exported so that the cargo which trybuild spawns,
# and every other nested cargo, sees the same setup.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
registry="${ZELK_CRATE_DIR:-/usr/share/cargo/registry}"
home="$root/target/offline-cargo-home"
mkdir -p "$home"
cat >"$home/config.toml" <<TOML
[source.crates-io]
replace-with = "debian-registry"

[source.debian-registry]
directory = "$registry"

[net]
offline = true
TOML
export CARGO_HOME="$home"
export CARGO_NET_OFFLINE=true
exec cargo "$@"
