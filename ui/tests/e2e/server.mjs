// Serves the built page from dist/ on 127.0.0.1 with the program's content security policy:
// the configured directives plus a script-src of 'self' and the bundle's SHA-256 hash.
import { createHash } from "node:crypto";
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
};

export async function content_security_policy(dist) {
  const bundle = await readFile(join(dist, "assets/index.js"));
  const hash = createHash("sha256").update(bundle).digest("base64");
  return [
    "default-src 'self'",
    "img-src 'self' data:",
    "style-src 'self' 'unsafe-inline'",
    "font-src 'self'",
    "connect-src ipc: http://ipc.localhost",
    `script-src 'self' 'sha256-${hash}'`,
  ].join("; ");
}

export async function serve(dist) {
  const policy = await content_security_policy(dist);
  const server = createServer(async (req, res) => {
    const path = new URL(req.url ?? "/", "http://x").pathname;
    const file = path === "/" || path === "" ? "/index.html" : normalize(path);
    if (file.includes("..")) {
      res.writeHead(400).end();
      return;
    }
    try {
      const body = await readFile(join(dist, file));
      const headers = { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream", "Cache-Control": "no-store" };
      if (file.endsWith(".html")) headers["Content-Security-Policy"] = policy;
      res.writeHead(200, headers).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/`, policy, close: () => new Promise((r) => server.close(r)) };
}
