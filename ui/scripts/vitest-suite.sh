# Runs one Vitest configuration of the page and prints "N passed, N failed"
# as the last line, from Vitest's JSON report.
# Usage: run_vitest CONFIG   (from the repository root; build/ must exist)
run_vitest() {
  local config="$1" report
  report=$(mktemp)
  if [ ! -x ui/node_modules/.bin/vitest ]; then
    echo "the page's packages are missing: build first (scripts/build.sh)"
    echo "0 passed, 1 failed"
    return 1
  fi
  (cd ui && TESSEL_BIN="${TESSEL_BIN:-$PWD/../${TESSEL_BUILD_DIR:-build}/tessel}" \
     node_modules/.bin/vitest run --config "$config" --reporter=default --reporter=json --outputFile="$report")
  node -e '
    const fs = require("fs");
    let r;
    try { r = JSON.parse(fs.readFileSync(process.argv[1], "utf8")); } catch { console.log("0 passed, 1 failed"); process.exit(1); }
    // A file that failed outside its tests (a hook, a crash) counts as one failure.
    const broken = r.testResults.filter((f) => f.status === "failed" && f.assertionResults.every((a) => a.status !== "failed")).length;
    const failed = r.numFailedTests + broken;
    console.log(`${r.numPassedTests} passed, ${failed} failed`);
    process.exit(failed === 0 && r.numPassedTests > 0 ? 0 : 1);
  ' "$report"
  local rc=$?
  rm -f "$report"
  return $rc
}
