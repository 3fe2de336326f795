// Start of the page: theme first, then the guards against browser behaviour that has no place
// in the app window, the one Escape handler and the record of the last input (keyboard or
// pointer), then the interface, told whether the program loaded it again after the page's
// process ended.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { install_drag_regions } from "./bridge/drag_region";
import { init_theme } from "./theme/theme";
import { install_key_guards } from "./app/key_guards";
import { install_escape_key } from "./kit/escape_layers";
import { install_motion_rest } from "./kit/motion_rest";
import { install_input_record } from "./kit/focus_mark";
import { AppShell } from "./app/AppShell";
import { take_restart_mark } from "./app/restart_mark";
import "./style/index.css";

init_theme();
document.addEventListener("contextmenu", (event) => event.preventDefault());
install_key_guards(window);
install_escape_key(document);
install_drag_regions(document);
install_motion_rest(window);
install_input_record(window);

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <AppShell restarted={take_restart_mark(window)} />
  </StrictMode>,
);
