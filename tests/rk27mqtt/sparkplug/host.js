// A Sparkplug B host application for the tests: subscribes to one group, decodes every message
// with the Sparkplug payload library and prints it as one JSON line; takes commands as JSON lines
// on stdin ({"dcmd": {"device": ..., "metrics": [...]}}, {"rebirth": true}, or
// {"state": {"host": ID, "online": BOOL}} for a primary host's retained state) and publishes them.
// Usage: node host.js PORT GROUP_ID EDGE_NODE_ID
'use strict';

const mqtt = require('mqtt');
const sparkplug = require('sparkplug-payload').get('spBv1.0');
const readline = require('readline');

const [port, group, node] = process.argv.slice(2);
const namespace = 'spBv1.0';

// 64-bit numbers come as Long objects; the tests want plain numbers.
function plain(value) {
  if (value !== null && typeof value === 'object' && typeof value.toNumber === 'function') {
    return value.toNumber();
  }
  if (value instanceof Uint8Array) return Array.from(value);
  return value;
}

function plainMetric(metric) {
  const out = {};
  for (const [key, value] of Object.entries(metric)) {
    if (key === 'properties' && value) {
      out.properties = {};
      for (const [name, property] of Object.entries(value)) {
        out.properties[name] = { type: property.type, value: plain(property.value) };
      }
    } else {
      out[key] = plain(value);
    }
  }
  return out;
}

function print(object) {
  process.stdout.write(JSON.stringify(object) + '\n');
}

const client = mqtt.connect(`mqtt://127.0.0.1:${port}`, {
  clientId: `sparkplug-test-host-${process.pid}`,
  clean: true,
  reconnectPeriod: 0,
});

client.on('connect', () => {
  client.subscribe(`${namespace}/${group}/#`, { qos: 1 }, (error) => {
    if (error) {
      print({ type: 'error', error: String(error) });
      process.exit(1);
    }
    print({ type: 'ready' });
  });
});

client.on('error', (error) => {
  print({ type: 'error', error: String(error) });
  process.exit(1);
});

client.on('message', (topic, message) => {
  const levels = topic.split('/');
  const event = { type: levels[2], node: levels[3], device: levels[4] || null, topic };
  try {
    const payload = sparkplug.decodePayload(message);
    event.timestamp = plain(payload.timestamp);
    event.seq = payload.seq === undefined || payload.seq === null ? null : plain(payload.seq);
    event.metrics = (payload.metrics || []).map(plainMetric);
  } catch (error) {
    event.decodeError = String(error);
  }
  print(event);
});

function publish(topic, payload) {
  client.publish(topic, Buffer.from(sparkplug.encodePayload(payload)), { qos: 0 }, (error) => {
    print({ type: 'sent', topic, error: error ? String(error) : null });
  });
}

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  const command = JSON.parse(line);
  const timestamp = Date.now();
  if (command.rebirth) {
    publish(`${namespace}/${group}/NCMD/${node}`, {
      timestamp,
      metrics: [{ name: 'Node Control/Rebirth', type: 'Boolean', value: true }],
    });
  } else if (command.state) {
    const state = JSON.stringify({ online: command.state.online, timestamp });
    client.publish(`${namespace}/STATE/${command.state.host}`, state, { qos: 1, retain: true },
      (error) => print({ type: 'sent', topic: 'STATE', error: error ? String(error) : null }));
  } else if (command.dcmd) {
    publish(`${namespace}/${group}/DCMD/${node}/${command.dcmd.device}`, {
      timestamp,
      metrics: command.dcmd.metrics,
    });
  }
});

// The test's end closes stdin; the host then leaves.
process.stdin.on('end', () => client.end(true, () => process.exit(0)));
