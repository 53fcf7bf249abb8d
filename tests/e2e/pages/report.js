// Sends a finding to the test's server.
function report(kind, data) {
  return fetch('http://127.0.0.1:3001/report', {
    method: 'POST',
    mode: 'no-cors',
    headers: { 'Content-Type': 'text/plain' },
    body: JSON.stringify({ kind: kind, data: data }),
  });
}
