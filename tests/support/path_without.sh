# Sourced by tests of scripts that look for commands: makes a stand-in for PATH that lacks some.

# path_without DIR NAME...: fills the folder DIR with a link to every command the current PATH
# finds, but those named, so that PATH=DIR behaves as this machine would without them.
path_without() {
  local dir=$1 folder name
  shift
  mkdir -p "$dir"
  for folder in ${PATH//:/ }; do
    # A name already linked from a folder earlier on PATH stays as it is, with a complaint.
    if [ -d "$folder" ]; then ln -s -t "$dir" "$folder"/* 2>/dev/null || true; fi
  done
  for name in "$@"; do rm -f "$dir/$name"; done
  return 0
}
