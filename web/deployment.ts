// Deployment addresses, fixed at build time from config/deployment.json.
import deployment from '../config/deployment.json';

export const DEPLOYMENT = deployment;
