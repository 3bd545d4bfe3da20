# Sourced by the set-up scripts: installs Debian packages that are missing,
# waiting for the package manager when another program holds its lock
# (a CI run beside a package installation must not fail on the lock).

# install_missing PACKAGE...
install_missing() {
  local missing=() package attempt
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  # dpkg's lock is waited for by apt itself; the package lists' lock is
  # not in every apt, so a failed attempt is tried again a few times.
  local wait=(-o DPkg::Lock::Timeout=900)
  for attempt in 1 2 3 4 5; do
    if apt-get "${wait[@]}" update -qq &&
      DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"; then
      return 0
    fi
    echo "apt-get failed (attempt $attempt of 5); trying again in 30 s" >&2
    sleep 30
  done
  return 1
}
