#!/usr/bin/env bash
# Installs the Debian packages cityclient builds and tests with. Idempotent:
# apt-get update runs only when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  libluajit-5.1-dev luajit lua-cjson-dev lua-lpeg-dev lua-socket-dev
  libprotobuf-dev protobuf-compiler
  libglm-dev libbox2d-dev zlib1g-dev libzip-dev nlohmann-json3-dev libpugixml-dev
  libstb-dev libcurl4-openssl-dev libasio-dev libssl-dev libspdlog-dev libsdl2-dev libasound2-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev lua-check
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libharfbuzz-dev libfreetype-dev libfribidi-dev
  fonts-dejavu-core fonts-tlwg-loma-ttf fonts-wqy-microhei
  openjdk-17-jdk-headless
  xvfb xauth
  sox
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
