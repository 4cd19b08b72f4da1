// The package as built (web/dist, or CORVANE_WEB_DIST), for the tests.
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { root } from './inputs.mjs';

export const dist = process.env.CORVANE_WEB_DIST || join(root, 'web', 'dist');
export const corvane = await import(pathToFileURL(join(dist, 'corvane.mjs')).href);
