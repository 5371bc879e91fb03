#!/usr/bin/env bash
# Runs a command with an OpenGL 4.6 display: the current one if there is one, otherwise a
# private Xvfb server with Mesa's software renderer told to report OpenGL 4.6.
set -euo pipefail
export MESA_GL_VERSION_OVERRIDE=4.6 MESA_GLSL_VERSION_OVERRIDE=460
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
