// Browser tests of the built page: headless Debian chromium through playwright-core against the
// page served with its real security policy and a scripted host (harness.mjs). Prints
// "playwright: N passed, N failed"; exits non-zero when a test failed.
import { run_all } from "./harness.mjs";
import "./frame.test.mjs";
import "./fonts.test.mjs";
import "./main_flow.test.mjs";
import "./pickup.test.mjs";
import "./care.test.mjs";
import "./cooling.test.mjs";
import "./history.test.mjs";
import "./screen_test.test.mjs";
import "./screens.test.mjs";
import "./motion.test.mjs";
import "./screen_focus.test.mjs";
import "./contrast.test.mjs";
import "./send_outcomes.test.mjs";

process.exit((await run_all()) === 0 ? 0 : 1);
